// Parsing a settings file with many keys in one section (about 1 MB for 100,000 keys):
// each key is looked up in its section when it is stored, so the time must grow with the
// file, not with its square.
#include "qxINI_File.h"
#include "qxTextFile.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string ManyKeys(int Count)
{
    std::string Text = "[Big]\r\n";
    for (int I = 0; I < Count; ++I)
        Text += "SomeKey" + std::to_string(I) + " = value " + std::to_string(I) + "\r\n";
    return Text;
}

void BM_ParseManyKeysInOneSection(benchmark::State &State)
{
    const std::string Text = ManyKeys(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        TqxINI_File Ini(nullptr);
        TTextFileReader Reader;
        Reader.OpenText(Text);
        Ini.ReadIniText(nullptr, Reader);
        benchmark::DoNotOptimize(Ini.SectionCount());
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(Text.size()));
}
BENCHMARK(BM_ParseManyKeysInOneSection)->Arg(8000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
