// Random helpers on a generator that yields 0 to 32767, seeded once at start.
#pragma once

int random15();                           // 0..32767
float random_float(float min, float max); // min + random15() / 32767 * (max - min)
int random_int(int min, int max);         // min + random15() % (max - min + 1)
