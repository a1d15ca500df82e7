#pragma once
// The text blocks a measure carries, told apart by their colour (a chord, a style, its label):
// found and made for the arranging code and the composition assistant alike. GUI thread.
#include <cstdint>
#include <vector>

class CMeasure;
class CTextBloc;

// The blocks of colour `color` in `m`, in item order; none for no measure.
std::vector<CTextBloc*> measure_blocks(CMeasure* m, int32_t color);

// The first block of colour `color` in `m`, or a new one added to it, of measure `measure` on the
// first staff.
CTextBloc* first_or_new_block(CMeasure* m, short measure, int32_t color);
