#pragma once
// Records returned by the full-text searches, with the JSON forms that --json prints.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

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

inline void to_json(nlohmann::ordered_json& j, const MemoryChunkHit& h) {
    j = nlohmann::ordered_json::object();
    j["memoryChunkId"] = h.memory_chunk_id;
    j["sourcePath"] = h.source_path;
    j["sourceType"] = h.source_type;
    j["heading"] = h.heading ? nlohmann::ordered_json(*h.heading) : nlohmann::ordered_json(nullptr);
    j["chunkText"] = h.chunk_text;
    j["score"] = h.score;
    j["modifiedAt"] = h.modified_at;
}

}  // namespace orvane
