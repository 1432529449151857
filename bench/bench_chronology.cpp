// Placing ten million depths on a chronology beside numpy.interp on the same table and points,
// in one run: the built-in AICC2023 EPICA Dome C ice ages (5,927 rows, depths every 0.55 m),
// ten million depths from 1 % above the table to 1 % below it, once sorted and once in random
// order. Our side is the median of repeated calls of TChronology::PlaceInto (ages only, one
// thread: on two cores shared with other work a second thread did not pay); the reference is bench/interp_reference.py
// (/usr/bin/python3, Debian python3-numpy): the median of np.interp alone on the same table and points, passed through
// temporary files. Both sums of the ages must agree. Goal: ours at least 3 times faster. Prints `uptime` before and
// after. Build in Release (-DCMAKE_BUILD_TYPE=Release).
#include "qxBuiltInChronology.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t Points = 10'000'000;
constexpr int Repeats = 7;
constexpr double Goal = 3.0;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

void WriteRaw(const fs::path &Path, const std::vector<double> &V)
{
    std::ofstream F(Path, std::ios::binary);
    F.write(reinterpret_cast<const char *>(V.data()), static_cast<std::streamsize>(V.size() * sizeof(double)));
}

double NanSum(const std::vector<double> &V)
{
    double S = 0;
    for (double X : V)
        if (!std::isnan(X))
            S += X;
    return S;
}

template <class F> double Time(F &&Run)
{
    std::vector<double> T;
    for (int i = 0; i < Repeats; ++i) {
        const double T0 = Now();
        Run();
        T.push_back(Now() - T0);
    }
    return Median(T);
}

} // namespace

int main()
{
    std::fflush(stdout);
    std::system("uptime");
    const auto Chron = BuiltInChronology("AICC2023", TCore::EpicaDomeC);
    const TLinearTable &Table = Chron->Curve(TChronAge::Ice);
    const double Lo = Table.Lo(), Hi = Table.Hi(), Pad = 0.01 * (Hi - Lo);

    std::vector<double> Sorted(Points), Random(Points);
    for (std::size_t i = 0; i < Points; ++i)
        Sorted[i] = Lo - Pad + (Hi - Lo + 2 * Pad) * static_cast<double>(i) / static_cast<double>(Points - 1);
    std::mt19937_64 Gen(2023);
    std::uniform_real_distribution<double> U(Lo - Pad, Hi + Pad);
    for (double &X : Random)
        X = U(Gen);

    const fs::path Dir = fs::temp_directory_path() / ("bench_chronology_" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    WriteRaw(Dir / "x", Table.X());
    WriteRaw(Dir / "y", Table.Y());

    std::printf("placing %zu depths on %s (%zu rows), ice ages, median of %d\n", Points, Chron->Name().c_str(),
                Table.Size(), Repeats);
    std::printf("%-10s %12s %14s %8s  %s\n", "points", "ours (s)", "numpy (s)", "ratio", "goal");
    bool Ok = true;
    std::vector<double> Ages(Points);
    for (const auto &[Name, In] : {std::pair<const char *, const std::vector<double> *>{"sorted", &Sorted},
                                   std::pair<const char *, const std::vector<double> *>{"unsorted", &Random}}) {
        const double Ours = Time([&] { Chron->PlaceInto(*In, TChronAge::Ice, Ages); });
        const double Sum = NanSum(Ages);
        WriteRaw(Dir / "points", *In);
        const std::string Cmd = "/usr/bin/python3 " ICECORE_SOURCE_DIR "/bench/interp_reference.py " +
                                (Dir / "x").string() + " " + (Dir / "y").string() + " " + (Dir / "points").string() +
                                " " + std::to_string(Repeats);
        double Numpy = NAN, NumpySum = NAN;
        if (FILE *P = ::popen(Cmd.c_str(), "r")) {
            if (std::fscanf(P, "%lf %lf", &Numpy, &NumpySum) != 2)
                Numpy = NAN;
            ::pclose(P);
        }
        const double Ratio = Numpy / Ours;
        const bool Same = std::fabs(Sum - NumpySum) <= 1e-9 * std::fabs(NumpySum);
        std::printf("%-10s %12.4f %14.4f %8.1f  >= %.0f %s%s\n", Name, Ours, Numpy, Ratio, Goal,
                    Ratio >= Goal ? "OK" : "LOW", Same ? "" : " (the sums of the ages differ)");
        Ok = Ok && Ratio >= Goal && Same;
    }
    fs::remove_all(Dir);
    std::fflush(stdout);
    std::system("uptime");
    return Ok ? 0 : 1;
}
