#pragma once

// The FIR tables of the signal filter, for a 500 Hz working rate. Each table
// of M entries is applied with the half-width M / 2.
namespace mirvan::filter_coefficients {

extern const double B0[50];
extern const double B1[50];
extern const double B2[250];
extern const double B3[50];

} // namespace mirvan::filter_coefficients
