// Generated records in the NOAA WDS-Paleo template layout, for the benchmarks that read or
// chart them: the header ("#" metadata, "##" variable lines, the missing-value line, then the
// short-name line over the rows), numbers with a fixed number of decimals as the archive
// writes them, and a writer that sends the rows to the file in large chunks.
#pragma once

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace BenchNoaa {

// A small deterministic generator (xorshift), so the files are the same on every machine.
struct TRandom {
    std::uint64_t S = 0x9E3779B97F4A7C15ull;
    std::uint64_t Next()
    {
        S ^= S << 13;
        S ^= S >> 7;
        S ^= S << 17;
        return S;
    }
    // In [0, N).
    long Below(long N) { return static_cast<long>((Next() >> 11) % static_cast<std::uint64_t>(N)); }
};

// A number given in units of 10^-Decimals written with that many decimals, as the archive
// writes its values: PutFixed(P, -5103, 2) is "-51.03", PutFixed(P, 100001, 3) "100.001",
// PutFixed(P, 74, 2) "0.74". Decimals 0 writes the whole number. At most 24 characters.
inline char *PutFixed(char *P, long long Units, int Decimals)
{
    if (Units < 0) {
        *P++ = '-';
        Units = -Units;
    }
    long long Scale = 1;
    for (int D = 0; D < Decimals; ++D)
        Scale *= 10;
    P = std::to_chars(P, P + 24, Units / Scale).ptr;
    if (Decimals > 0) {
        *P++ = '.';
        long long Fraction = Units % Scale;
        for (int D = Decimals - 1; D >= 0; --D) {
            P[D] = static_cast<char>('0' + Fraction % 10);
            Fraction /= 10;
        }
        P += Decimals;
    }
    return P;
}

// Hundredths with two decimals: -5103 is "-51.03", 27782 is "277.82".
inline char *PutHundredths(char *P, long Hundredths)
{
    return PutFixed(P, Hundredths, 2);
}

// A "##" variable line: the short name (also the column's name over the rows) and what the
// template says of it ("carbon dioxide, air, , parts per million, , ice core, , , N").
struct TVariable {
    std::string ShortName;
    std::string What;
};

// What the header says of a generated record. Lines of Note and Description are written one
// per header line.
struct THeader {
    std::string Title;
    std::vector<std::string> Note;
    std::string StudyName;
    std::vector<std::string> Description;
    std::string PublishedTitle;
    std::string SiteName = "EPICA Dome C";
    std::string Location = "Antarctica";
    std::string Latitude = "-75.1";
    std::string Longitude = "123.35";
    std::string Elevation = "3233 m";
    std::string CollectionName;
    std::string EarliestYear;
    std::string MostRecentYear;
    std::string TimeUnit = "cal yr BP";
    std::vector<TVariable> Variables;
};

inline std::string HeaderText(const THeader &H)
{
    std::string T;
    T += "# " + H.Title + "\n";
    T += "#-----------------------------------------------------------------------\n"
         "#                World Data Service for Paleoclimatology, Boulder\n"
         "#                                  and\n"
         "#                     NOAA Paleoclimatology Program\n"
         "#-----------------------------------------------------------------------\n"
         "# Template Version: 3.0\n"
         "# Encoding: UTF-8\n";
    for (std::size_t I = 0; I < H.Note.size(); ++I)
        T += (I == 0 ? "# NOTE: " : "# ") + H.Note[I] + "\n";
    T += "#\n"
         "# Online_Resource: https://www.ncei.noaa.gov/access/paleo-search/\n"
         "#\n"
         "# Description/Documentation lines begin with #\n"
         "# Data lines have no #\n"
         "#\n"
         "# Archive: Ice Cores\n"
         "#--------------------\n"
         "# Contribution_Date\n"
         "#\tDate: 2024-01-01\n"
         "#--------------------\n"
         "# Title\n";
    T += "#\tStudy_Name: " + H.StudyName + "\n";
    T += "#--------------------\n"
         "# Investigators\n"
         "#\tInvestigators: Benchmark, B.\n"
         "#--------------------\n"
         "# Description_and_Notes\n";
    for (std::size_t I = 0; I < H.Description.size(); ++I)
        T += (I == 0 ? "#\tDescription: " : "#\t") + H.Description[I] + "\n";
    T += "#--------------------\n"
         "# Publication\n"
         "#\tAuthors: Benchmark, B.\n"
         "#\tPublished_Date_or_Year: 2024\n";
    T += "#\tPublished_Title: " + H.PublishedTitle + "\n";
    T += "#\tJournal_Name: none\n"
         "#\tDOI:\n"
         "#--------------------\n"
         "# Site_Information\n";
    T += "#\tSite_Name: " + H.SiteName + "\n";
    T += "#\tLocation: " + H.Location + "\n";
    T += "#\tNorthernmost_Latitude: " + H.Latitude + "\n";
    T += "#\tSouthernmost_Latitude: " + H.Latitude + "\n";
    T += "#\tEasternmost_Longitude: " + H.Longitude + "\n";
    T += "#\tWesternmost_Longitude: " + H.Longitude + "\n";
    T += "#\tElevation: " + H.Elevation + "\n";
    T += "#--------------------\n"
         "# Data_Collection\n";
    T += "#\tCollection_Name: " + H.CollectionName + "\n";
    T += "#\tEarliest_Year: " + H.EarliestYear + "\n";
    T += "#\tMost_Recent_Year: " + H.MostRecentYear + "\n";
    T += "#\tTime_Unit: " + H.TimeUnit + "\n";
    T += "#\tCore_Length: m\n"
         "#\tNotes: generated\n"
         "#--------------------\n"
         "# Chronology:\n"
         "#\n"
         "#--------------------\n"
         "# Variables\n"
         "#\n"
         "# Data variables follow that are preceded by \"##\" in columns one and two.\n"
         "# Variables list, one per line, shortname-tab-var components: what, material, error, units, "
         "seasonality, archive, detail, method, C or N for Character or Numeric data)\n"
         "#\n";
    for (const TVariable &V : H.Variables)
        T += "##" + V.ShortName + "\t" + V.What + "\n";
    T += "#\n"
         "#--------------------\n"
         "# Data:\n"
         "# Data lines follow (have no #)\n"
         "# Data line format - tab-delimited text, variable short name as header\n"
         "# Missing_Values: nan\n"
         "#\n";
    for (std::size_t I = 0; I < H.Variables.size(); ++I)
        T += (I == 0 ? "" : "\t") + H.Variables[I].ShortName;
    T += "\n";
    return T;
}

// The lines of a header (for readers told how many lines to skip before the rows): those
// before the short-name line and the short-name line itself.
inline int HeaderLines(const THeader &H)
{
    int N = 0;
    for (const char C : HeaderText(H))
        N += C == '\n';
    return N;
}

// Writes a file: the header, then rows a line at a time into a buffer that goes to the file
// a megabyte at a time.
class TWriter {
public:
    TWriter(const std::filesystem::path &Path, const THeader &Header) : FOut(Path, std::ios::binary)
    {
        FOut << HeaderText(Header);
        FChunk.reserve(ChunkSize + 256);
    }
    ~TWriter() { Flush(); }
    TWriter(const TWriter &) = delete;
    TWriter &operator=(const TWriter &) = delete;

    // Room for one line of at most 200 characters; End() takes it up to the pointer given.
    char *Line() { return FLine; }
    void End(const char *P)
    {
        FChunk.append(FLine, static_cast<std::size_t>(P - FLine));
        if (FChunk.size() > ChunkSize)
            Flush();
    }
    void Flush()
    {
        FOut.write(FChunk.data(), static_cast<std::streamsize>(FChunk.size()));
        FChunk.clear();
    }
    bool Good() const { return FOut.good(); }

private:
    static constexpr std::size_t ChunkSize = (1u << 20) - 256;
    std::ofstream FOut;
    std::string FChunk;
    char FLine[256];
};

} // namespace BenchNoaa
