#pragma once

namespace mirvan {

// Electrical axis angle in degrees, in [0, 360), from the amplitude of lead I
// and the amplitude of lead aVF. Within each quadrant the angle is linear in
// |aVF| / (|I| + |aVF|) and it rises with the direction of the (I, aVF)
// vector: (1, 1) gives 45, (-1, 1) 135, (-1, -1) 225 and (1, -1) 315.
// A zero lead I gives 90 or 270 by the sign of aVF; a zero aVF gives 0 or 180
// by the sign of lead I; both zero (or not finite) give 0.
// Every axis angle of the program comes from here.
double axis_angle(double lead_I, double aVF);

} // namespace mirvan
