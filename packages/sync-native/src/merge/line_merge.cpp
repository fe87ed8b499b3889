#include "merge/line_merge.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tavo::sync {

namespace {

// A text cut after each "\n"; every line keeps its own ending, and a last line without
// one is a line of its own, so "a" and "a\n" are different lines.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// Lines become small numbers so the diff compares integers, not strings.
class LineTable {
 public:
  std::vector<std::int32_t> intern(const std::vector<std::string_view>& lines) {
    std::vector<std::int32_t> ids;
    ids.reserve(lines.size());
    for (std::string_view line : lines) {
      auto [it, inserted] = ids_.try_emplace(line, static_cast<std::int32_t>(ids_.size()));
      ids.push_back(it->second);
    }
    return ids;
  }
  std::size_t size() const { return ids_.size(); }

 private:
  std::unordered_map<std::string_view, std::int32_t> ids_;
};

using Ids = std::vector<std::int32_t>;

// Myers' O(ND) difference with the linear-space middle-snake split. It writes, for each
// line of `a` that is kept, the index of the line of `b` it matches.
class Differ {
 public:
  Differ(const Ids& a, const Ids& b, std::vector<std::int64_t>& match)
      : a_(a), b_(b), match_(match) {}

  void diff(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) match_[a0++] = b0++;
    while (a0 < a1 && b0 < b1 && a_[a1 - 1] == b_[b1 - 1]) match_[--a1] = --b1;
    if (a0 == a1 || b0 == b1) return;
    bisect(a0, a1, b0, b1);
  }

 private:
  void bisect(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    const std::int64_t n = a1 - a0;
    const std::int64_t m = b1 - b0;
    const std::int64_t max_d = (n + m + 1) / 2;
    const std::int64_t offset = max_d;
    const std::int64_t length = 2 * max_d + 2;
    std::vector<std::int64_t> forward(length, -1);
    std::vector<std::int64_t> backward(length, -1);
    forward[offset + 1] = 0;
    backward[offset + 1] = 0;
    const std::int64_t delta = n - m;
    // With an odd delta the paths can first meet while extending forward, else backward.
    const bool front = (delta % 2) != 0;
    std::int64_t k1_start = 0, k1_end = 0, k2_start = 0, k2_end = 0;
    for (std::int64_t d = 0; d < max_d; ++d) {
      for (std::int64_t k1 = -d + k1_start; k1 <= d - k1_end; k1 += 2) {
        const std::int64_t k1_offset = offset + k1;
        std::int64_t x1 = (k1 == -d || (k1 != d && forward[k1_offset - 1] < forward[k1_offset + 1]))
                              ? forward[k1_offset + 1]
                              : forward[k1_offset - 1] + 1;
        std::int64_t y1 = x1 - k1;
        while (x1 < n && y1 < m && a_[a0 + x1] == b_[b0 + y1]) ++x1, ++y1;
        forward[k1_offset] = x1;
        if (x1 > n) {
          k1_end += 2;
        } else if (y1 > m) {
          k1_start += 2;
        } else if (front) {
          const std::int64_t k2_offset = offset + delta - k1;
          if (k2_offset >= 0 && k2_offset < length && backward[k2_offset] != -1 &&
              x1 >= n - backward[k2_offset]) {
            return split(a0, a1, b0, b1, x1, y1);
          }
        }
      }
      for (std::int64_t k2 = -d + k2_start; k2 <= d - k2_end; k2 += 2) {
        const std::int64_t k2_offset = offset + k2;
        std::int64_t x2 =
            (k2 == -d || (k2 != d && backward[k2_offset - 1] < backward[k2_offset + 1]))
                ? backward[k2_offset + 1]
                : backward[k2_offset - 1] + 1;
        std::int64_t y2 = x2 - k2;
        while (x2 < n && y2 < m && a_[a1 - x2 - 1] == b_[b1 - y2 - 1]) ++x2, ++y2;
        backward[k2_offset] = x2;
        if (x2 > n) {
          k2_end += 2;
        } else if (y2 > m) {
          k2_start += 2;
        } else if (!front) {
          const std::int64_t k1_offset = offset + delta - k2;
          if (k1_offset >= 0 && k1_offset < length && forward[k1_offset] != -1) {
            const std::int64_t x1 = forward[k1_offset];
            const std::int64_t y1 = offset + x1 - k1_offset;
            if (x1 >= n - x2) return split(a0, a1, b0, b1, x1, y1);
          }
        }
      }
    }
    // No line in common: nothing matches.
  }

  void split(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1, std::int64_t x,
             std::int64_t y) {
    diff(a0, a0 + x, b0, b0 + y);
    diff(a0 + x, a1, b0 + y, b1);
  }

  const Ids& a_;
  const Ids& b_;
  std::vector<std::int64_t>& match_;
};

// For each base line, the index of the side line it is kept as, or -1. Lines that occur
// on only one side can never match, so they are left out of the diff itself: a rewritten
// document then costs nothing instead of the diff's quadratic worst case.
std::vector<std::int64_t> match_lines(const Ids& base, const Ids& side, std::size_t distinct) {
  std::vector<bool> in_base(distinct, false), in_side(distinct, false);
  for (auto id : base) in_base[id] = true;
  for (auto id : side) in_side[id] = true;
  Ids base_kept, side_kept;
  std::vector<std::int64_t> base_index, side_index;
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (in_side[base[i]]) base_kept.push_back(base[i]), base_index.push_back(i);
  }
  for (std::size_t j = 0; j < side.size(); ++j) {
    if (in_base[side[j]]) side_kept.push_back(side[j]), side_index.push_back(j);
  }
  std::vector<std::int64_t> kept_match(base_kept.size(), -1);
  Differ(base_kept, side_kept, kept_match)
      .diff(0, static_cast<std::int64_t>(base_kept.size()), 0,
            static_cast<std::int64_t>(side_kept.size()));
  std::vector<std::int64_t> match(base.size(), -1);
  for (std::size_t i = 0; i < kept_match.size(); ++i) {
    if (kept_match[i] >= 0) match[base_index[i]] = side_index[kept_match[i]];
  }
  return match;
}

// A region where a side differs from the base: base lines [base_begin, base_end) became
// side lines [side_begin, side_end).
struct Hunk {
  std::int64_t base_begin, base_end, side_begin, side_end;
};

std::vector<Hunk> hunks_of(const std::vector<std::int64_t>& match, std::int64_t side_size) {
  std::vector<Hunk> hunks;
  const auto base_size = static_cast<std::int64_t>(match.size());
  std::int64_t i = 0, j = 0;
  while (i < base_size || j < side_size) {
    if (i < base_size && match[i] == j) {
      ++i, ++j;
      continue;
    }
    const std::int64_t i0 = i, j0 = j;
    while (i < base_size && match[i] == -1) ++i;
    j = i < base_size ? match[i] : side_size;
    hunks.push_back({i0, i, j0, j});
  }
  return hunks;
}

struct Side {
  std::vector<std::string_view> lines;
  Ids ids;
  std::vector<Hunk> hunks;
  std::size_t next = 0;  // first hunk not yet placed in a region

  bool has_next() const { return next < hunks.size(); }
  const Hunk& peek() const { return hunks[next]; }
};

// The side's lines standing for base region [begin, end), given the side's hunks in it
// (indices [first, last)); base lines outside those hunks are kept one for one.
std::pair<std::int64_t, std::int64_t> side_range(const Side& side, std::size_t first,
                                                 std::size_t last, std::int64_t begin,
                                                 std::int64_t end) {
  if (first == last) return {-1, -1};
  const Hunk& front = side.hunks[first];
  const Hunk& back = side.hunks[last - 1];
  return {front.side_begin - (front.base_begin - begin), back.side_end + (end - back.base_end)};
}

void append_lines(std::string& out, const std::vector<std::string_view>& lines, std::int64_t begin,
                  std::int64_t end) {
  for (std::int64_t i = begin; i < end; ++i) out.append(lines[i]);
}

}  // namespace

LineMerge merge_lines(std::string_view base, std::string_view ours, std::string_view theirs) {
  if (ours == theirs) return {true, std::string(ours)};
  if (base == ours) return {true, std::string(theirs)};
  if (base == theirs) return {true, std::string(ours)};

  LineTable table;
  const std::vector<std::string_view> base_lines = split_lines(base);
  const Ids base_ids = table.intern(base_lines);
  Side sides[2];
  sides[0].lines = split_lines(ours);
  sides[1].lines = split_lines(theirs);
  for (Side& side : sides) side.ids = table.intern(side.lines);
  for (Side& side : sides) {
    side.hunks = hunks_of(match_lines(base_ids, side.ids, table.size()),
                          static_cast<std::int64_t>(side.lines.size()));
  }

  std::string merged;
  std::int64_t emitted = 0;  // base lines before this one are already in `merged`
  while (sides[0].has_next() || sides[1].has_next()) {
    // A region is a run of hunks from either side that overlap or touch in the base;
    // hunks of one side never touch each other, so a run mixes sides or is a single hunk.
    const std::size_t starts[2] = {sides[0].next, sides[1].next};
    bool first_is_ours =
        !sides[1].has_next() ||
        (sides[0].has_next() && sides[0].peek().base_begin <= sides[1].peek().base_begin);
    Side& opener = sides[first_is_ours ? 0 : 1];
    const std::int64_t begin = opener.peek().base_begin;
    std::int64_t end = opener.peek().base_end;
    ++opener.next;
    for (bool grew = true; grew;) {
      grew = false;
      for (Side& side : sides) {
        while (side.has_next() && side.peek().base_begin <= end) {
          end = std::max(end, side.peek().base_end);
          ++side.next;
          grew = true;
        }
      }
    }

    append_lines(merged, base_lines, emitted, begin);
    emitted = end;
    const auto [ours_begin, ours_end] = side_range(sides[0], starts[0], sides[0].next, begin, end);
    const auto [theirs_begin, theirs_end] =
        side_range(sides[1], starts[1], sides[1].next, begin, end);
    if (ours_begin < 0) {
      append_lines(merged, sides[1].lines, theirs_begin, theirs_end);
    } else if (theirs_begin < 0) {
      append_lines(merged, sides[0].lines, ours_begin, ours_end);
    } else if (std::equal(sides[0].ids.begin() + ours_begin, sides[0].ids.begin() + ours_end,
                          sides[1].ids.begin() + theirs_begin, sides[1].ids.begin() + theirs_end)) {
      append_lines(merged, sides[0].lines, ours_begin, ours_end);
    } else {
      return {false, {}};
    }
  }
  append_lines(merged, base_lines, emitted, static_cast<std::int64_t>(base_lines.size()));
  return {true, std::move(merged)};
}

}  // namespace tavo::sync
