// The search index's own texts: refusals of a query and the context phrases of its failures.
#pragma once

#include <string_view>

namespace tavo::vault {

inline constexpr std::size_t kSearchHitLimit = 200;
inline constexpr std::size_t kSearchQueryMaxBytes = 1000;
// Trigrams need three characters; a shorter query is matched against names only.
inline constexpr std::size_t kSearchTextMinCodePoints = 3;

inline constexpr std::string_view kSearchLimitTooLarge =
    "A search answers at most 200 hits. Ask for 200 or fewer.";
inline constexpr std::string_view kSearchQueryTooLong =
    "A search text can be at most 1000 bytes long. Nothing was searched.";

inline constexpr std::string_view kSearchIndexOpenContext = "while opening the search index";
inline constexpr std::string_view kSearchIndexContext = "while searching the Vault";
inline constexpr std::string_view kSearchIndexWriteContext = "while updating the search index";

}  // namespace tavo::vault
