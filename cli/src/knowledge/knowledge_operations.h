#pragma once
// Reading memory, meetings and the Library, as both the commands and the MCP tools ask for it:
// the default limits, the search rules and "which record" live here once. Everything is read
// from the app's database; none of it needs the app running.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "errors.h"
#include "knowledge_records.h"
#include "search.h"

namespace orvane {

inline constexpr std::uint64_t kDefaultSearchLimit = 10;
inline constexpr std::uint64_t kDefaultMeetingsLimit = 20;
inline constexpr std::uint64_t kDefaultLibraryLimit = 20;

// A search: the words as typed and at most how many hits (UINT64_MAX: all of them).
struct KnowledgeSearchRequest {
    std::string query;
    std::uint64_t limit = kDefaultSearchLimit;
};

// The hits within the limit, and whether the limit cut any off.
template <class Hit>
struct SearchHits {
    std::vector<Hit> hits;
    bool more = false;
};

// A search with only blanks for words: there is nothing to look for. Each face words it itself.
struct NoSearchWords {};
using SearchError = std::variant<NoSearchWords, LookupError>;
template <class T>
using SearchResult = std::expected<T, SearchError>;

SearchResult<SearchHits<MemoryChunkHit>> search_memory_entries(const KnowledgeSearchRequest& request);
SearchResult<SearchHits<LibrarySearchHit>> search_library_items(const KnowledgeSearchRequest& request);

// One page of a listing; `total` is counted only when the page is full, so the limit may have
// cut the list.
template <class Record>
struct ListPage {
    std::vector<Record> records;
    std::optional<std::uint64_t> total;
};

// Whether a full page also counts every record, a second read: the command prints the total,
// the MCP tool has no place for it.
enum class PageTotal { Counted, Skipped };

LookupResult<ListPage<Meeting>> list_recorded_meetings(std::uint64_t limit, PageTotal total = PageTotal::Counted);

struct LibraryListRequest {
    std::uint64_t limit = kDefaultLibraryLimit;
    std::optional<std::string> kind;
};
// Refuses a kind the Library does not hold (a typo more often than an empty shelf), naming the
// kinds it does hold.
ActionResult<ListPage<LibraryItem>> list_library(const LibraryListRequest& request);

struct MeetingRequest {
    std::string id;
    bool full = false;  // the whole transcript, uncut
};
LookupResult<Meeting> show_meeting(const MeetingRequest& request);

// The one Library item the typed id, id prefix or title piece names.
LookupResult<LibraryItem> find_library_item(const std::string& typed);

}  // namespace orvane
