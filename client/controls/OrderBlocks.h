// Blocks of an order's lines as the order lists move them: a dish (or server combo) with the lines after it that
// are modifiers or belong to another line, or a course separator alone.
#pragma once

class CTableOrder;

// One past the last line of the block that begins at `start`.
int BlockEnd(const CTableOrder& order, int start);
// The first line of the block that holds `index`: back over modifier lines and lines with an owner.
int BlockStart(const CTableOrder& order, int index);
// Moves the lines [first, end) so that they stand before the line that was at `before` (before <= first, or
// before >= end); answers the moved block's new first index. Sums are recalculated.
int MoveLines(CTableOrder& order, int first, int end, int before);
