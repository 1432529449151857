// A core's depth on an age axis: the ticks of a top axis that labels round depths at the ages
// a chronology gives them, so that the ticks stand unevenly where the ice thins with depth.
#pragma once

#include "qxChronology.h"

#include <string>
#include <vector>

// A tick: a round depth (m) and the age (yr BP) it stands at.
struct TDepthTick {
    double Depth = 0;
    double Age = 0;
};

// The round depths (steps of 1, 2 or 5 times a power of ten metres) whose Age on Chronology
// lies between AgeLow and AgeHigh (in either order), with the step chosen so that about Wanted
// of them fall in the depths those ages span (none where the chronology gives no age in the
// range); in depth order, each with its age.
std::vector<TDepthTick> DepthTicksForAges(const TChronology &Chronology, TChronAge Age, double AgeLow, double AgeHigh,
                                          int Wanted = 6);

// The least round step (1, 2 or 5 times a power of ten) not below Span / Wanted.
double RoundDepthStep(double Span, int Wanted);

// The top axis' title: "Depth Vostok (m)".
std::string DepthAxisTitle(const std::string &Core);
