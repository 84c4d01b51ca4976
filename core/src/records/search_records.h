#pragma once
// Records returned by the full-text searches, with the JSON forms that --json prints.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "models.h"

namespace orvane {

// One row of the memory index joined with its chunk. `score` is bm25 as the database gave it
// (lower is better); reranking never writes it back.
struct MemoryChunkHit {
    std::string memory_chunk_id;
    std::string source_path;
    std::string source_type;
    std::optional<std::string> heading;
    std::string chunk_text;
    double score = 0.0;
    std::string modified_at;
};

// The members of its JSON form, in order (see routine_members in models.h).
template <class Rec>
void memory_hit_members(Rec& j, const MemoryChunkHit& h) {
    j.member("memoryChunkId", h.memory_chunk_id);
    j.member("sourcePath", h.source_path);
    j.member("sourceType", h.source_type);
    j.member("heading", h.heading);
    j.member("chunkText", h.chunk_text);
    j.member("score", h.score);
    j.member("modifiedAt", h.modified_at);
}

inline void to_json(nlohmann::ordered_json& j, const MemoryChunkHit& h) {
    JsonRecord record(7);
    memory_hit_members(record, h);
    j = record.take();
}

}  // namespace orvane
