/*
 * Finds the machine's time zone name and tells whether a given name is a known zone. Names from TZ
 * pass a character check and are then looked up in the zoneinfo folders; the /etc/localtime link
 * serves when TZ gives nothing. Both lookups accept a name by its look when no zoneinfo folder
 * exists, but a single existing folder makes a missing file decisive. Folders and environment are
 * read on each call, with no cache.
 */
#include "timezone.h"

#include <utf8proc.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <system_error>
#include <vector>

namespace orvane {

namespace {

constexpr std::size_t kMaxZoneNameBytes = 64;

bool valid_utf8(std::string_view s) {
    auto p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    auto left = static_cast<utf8proc_ssize_t>(s.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        // A result of zero or less must end the loop, since `left` would otherwise not shrink.
        if (n <= 0 || cp < 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

std::optional<std::string> checked_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxZoneNameBytes || !valid_utf8(name)) return std::nullopt;
    return std::string(name);
}

// Drops the variant folders some systems link /etc/localtime into.
std::string_view strip_variant(std::string_view name) {
    for (std::string_view prefix : {"posix/", "right/"})
        if (name.starts_with(prefix)) return name.substr(prefix.size());
    return name;
}

// Zone names are plain ASCII parts: no "..", no empty part, nothing that
// could step outside the zoneinfo folder or be a POSIX rule string.
bool well_formed(std::string_view name) {
    if (name.empty() || name.size() > kMaxZoneNameBytes) return false;
    std::size_t part_len = 0;
    for (char c : name) {
        if (c == '/') {
            // An empty part here means a leading or doubled slash; a trailing one is caught by the
            // final return.
            if (part_len == 0) return false;
            part_len = 0;
            continue;
        }
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '+' || c == '-';
        if (!ok) return false;
        ++part_len;
    }
    return part_len > 0;
}

// "Area/City" with each part starting in a capital, or "UTC".
bool plausible_area_city(std::string_view name) {
    if (name == "UTC") return true;
    if (name.find('/') == std::string_view::npos) return false;
    // Starting from '/' makes the first letter count as the start of a part: "Europe/Berlin"
    // passes, "Europe/berlin" does not.
    char prev = '/';
    for (char c : name) {
        if (prev == '/' && !(c >= 'A' && c <= 'Z')) return false;
        prev = c;
    }
    return true;
}

std::vector<std::filesystem::path> zoneinfo_dirs() {
    std::vector<std::filesystem::path> dirs;
    if (const char* d = std::getenv("TZDIR"); d && *d) dirs.emplace_back(d);
    dirs.emplace_back("/usr/share/zoneinfo");
    dirs.emplace_back("/var/db/timezone/zoneinfo");
    return dirs;
}

// Takes a TZ value to a zone name, or nothing. An absolute path is used just for its text after
// "zoneinfo/", and that name is looked up in the known folders, not at the path itself:
// ":/usr/share/zoneinfo/posix/Europe/Berlin" is checked as "Europe/Berlin".
std::optional<std::string> zone_from_tz(std::string_view tz) {
    if (tz.starts_with(':')) tz.remove_prefix(1);
    std::string_view name = tz;
    if (tz.starts_with('/')) {
        auto pos = tz.rfind("zoneinfo/");
        if (pos == std::string_view::npos) return std::nullopt;
        name = tz.substr(pos + 9);
    }
    name = strip_variant(name);
    // A rule string without a comma, such as "CET-1CEST", passes this check; it is the file lookup
    // below that turns it away.
    if (!well_formed(name)) return std::nullopt;

    bool any_dir = false;
    for (const auto& dir : zoneinfo_dirs()) {
        std::error_code ec;
        // The error_code overload keeps a missing or unreadable folder from throwing; it counts as
        // absent.
        if (!std::filesystem::is_directory(dir, ec)) continue;
        any_dir = true;
        if (std::filesystem::is_regular_file(dir / std::string(name), ec)) return checked_name(name);
    }
    if (!any_dir && plausible_area_city(name)) return checked_name(name);
    return std::nullopt;
}

// Walks `name` part by part through the folder's listings, so each part must match an entry's
// name byte for byte, and the end must be a compiled zone file ("TZif"), not one of the tables
// kept beside them.
bool zone_file_named_exactly(const std::filesystem::path& dir, std::string_view name) {
    std::filesystem::path at = dir;
    std::string_view rest = name;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string part(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        std::error_code ec;
        bool found = false;
        // Listing the folder, rather than asking for the path, is what makes case matter on a
        // case-insensitive file system. A listing error ends the search as not found.
        for (std::filesystem::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().filename().string() == part) {
                found = true;
                break;
            }
        }
        if (!found) return false;
        at /= part;
    }
    std::ifstream f(at, std::ios::binary);
    char magic[4] = {};
    return f.read(magic, 4) && std::string_view(magic, 4) == "TZif";
}

}  // namespace

bool is_known_timezone(std::string_view name) {
    if (!well_formed(name)) return false;
    bool any_dir = false;
    for (const auto& dir : zoneinfo_dirs()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) continue;
        any_dir = true;
        if (zone_file_named_exactly(dir, name)) return true;
    }
    return !any_dir && plausible_area_city(name);
}

std::string unknown_timezone_message(std::string_view name) {
    return "unknown time zone \"" + std::string(name) +
           "\" — use an IANA zone name such as \"Europe/Bucharest\" or \"America/New_York\"";
}

std::optional<std::string> zone_name_from_path(std::string_view path) {
    auto pos = path.rfind("zoneinfo/");
    if (pos == std::string_view::npos) return std::nullopt;
    // The name is not looked up in the folders here; its length and UTF-8 form are what is
    // checked.
    return checked_name(strip_variant(path.substr(pos + 9)));
}

std::optional<std::string> system_timezone() {
    // A TZ that names no zone does not end the search; the link below is tried next.
    if (const char* tz = std::getenv("TZ"); tz && *tz)
        if (auto zone = zone_from_tz(tz)) return zone;

    std::error_code ec;
    auto target = std::filesystem::read_symlink("/etc/localtime", ec);
    // read_symlink also fails when /etc/localtime is a plain file, which carries no zone name.
    if (ec) return std::nullopt;
    return zone_name_from_path(target.string());
}

}  // namespace orvane
