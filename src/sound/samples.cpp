// The sample handles and their loader. The handles are plain pointers, null before main runs.
#include "samples.h"

#include <allegro.h>

#define DEFINE_SAMPLE_HANDLE(handle, file) SAMPLE* handle = nullptr;
SAMPLE_TABLE(DEFINE_SAMPLE_HANDLE)
#undef DEFINE_SAMPLE_HANDLE

#define SAMPLE_TABLE_ROW(handle, file) {file, &handle},
const sample_row sample_table[sample_count] = {SAMPLE_TABLE(SAMPLE_TABLE_ROW)};
#undef SAMPLE_TABLE_ROW

void load_sounds() {
    for (const sample_row& row : sample_table)
        *row.handle = load_sample(row.file);
}
