#pragma once

#include <cstdint>

// a * b / c taken to the nearest integer, halves away from zero, computed
// without overflow in 64 bits; 0 when c is 0. Dialog units and the plasma's
// colour gradients both round this way.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);
