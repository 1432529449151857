/*
 * Builds the whole description in memory before writing it, so a record that cannot be read leaves
 * standard output empty and gives just its message on standard error.
 */
#include "DescribeRecord.h"

#include "qxRecordReader.h"

#include <cstdio>
#include <exception>

int RunDescribe(const TqxSwitchValue<std::string> &FileName)
{
    try {
        const TRecord Record = ReadRecordFile(FileName.Get());
        std::string Text;
        for (const std::string &Line : DescribeRecordLines(Record))
            Text += Line + "\n";
        std::fwrite(Text.data(), 1, Text.size(), stdout);
        std::fflush(stdout);
        return 0;
    } catch (const std::exception &E) {
        std::fprintf(stderr, "%s\n", E.what());
        return 1;
    }
}
