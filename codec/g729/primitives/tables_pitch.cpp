// Fractional-pitch interpolation filters of the G.729 coder.
#include "codec/g729/primitives/tables_pitch.h"

namespace g729 {

// One half of a symmetric filter, centre tap first; tap k weighs a sample k/3 away.
const int16_t G729InterpolationFilterCorrelation[13] = {
    29519, 24906, 13896, 2755, -3459, -3969, -1561, 534, 1023, 516, 0, -194, 0,
};

// Whole-sample taps 3, 6, 9 are non-zero, so filtering at zero fraction still alters the signal.
const int16_t G729InterpolationFilterExcitation[31] = {
    29443, 25207, 14701, 3143,  -4402, -5850, -2783, 1211, 3130, 2259, 0,
    -1652, -1666, -464,  756,   1099,  550,   -245,  -634, -451, 0,    308,
    296,   78,    -120,  -165,  -79,   34,    91,    70,   0,
};

}  // namespace g729
