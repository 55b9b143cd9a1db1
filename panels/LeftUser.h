#pragma once
// The user's own rows of the left panel: the row record and the fitting of the rows into the
// panel's height (spaces dropped while the rows do not fit, empty slots added while they do).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace PlvLeftUser {

// Kinds of a row.
inline constexpr int32_t RowSpace = 0;
inline constexpr int32_t RowSmallSpace = 1;
inline constexpr int32_t RowLine = 2;
inline constexpr int32_t RowFile = 3;
inline constexpr int32_t RowFolder = 4;
inline constexpr int32_t RowCollection = 5;

struct Row {
    int32_t kind = RowSpace;
    std::wstring name;
    std::wstring path;
};

// The height a set of shown indices needs.
using HeightOf = std::function<int(const std::vector<int32_t>& shown)>;

// Half the row height for a small space, else the row height.
int RowHeight(const Row& row, int rowHeight);
// The sum over the shown indices; an index outside the rows counts a whole row.
int RowsHeight(const std::vector<Row>& rows, const std::vector<int32_t>& shown, int rowHeight);

// Every space and small space is a candidate of its own.
std::vector<int32_t> ShownRows(const std::vector<Row>& rows, int height, const HeightOf& heightOf);
// Hides candidates (leading ones from the top, the rest from the bottom up) while the rows are
// taller than the height, then appends empty slots past the rows while they fit (at most 400).
std::vector<int32_t> FitRows(const std::vector<Row>& rows, int height,
                             const std::vector<std::vector<int32_t>>& candidates, const HeightOf& heightOf);

} // namespace PlvLeftUser
