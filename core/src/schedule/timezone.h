#pragma once
// The IANA name of this machine's time zone, used as the zone of a new
// schedule when the user gives none.
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The system zone's IANA name (e.g. "Europe/Berlin"), read afresh on each call.
// 1. TZ, without a leading ':', when it names a zone: a relative name made of
//    letters, digits and "_+-" in '/'-separated parts that exists as a file
//    under a zoneinfo folder ($TZDIR, /usr/share/zoneinfo or macOS's
//    /var/db/timezone/zoneinfo), or an absolute path into such a folder.
//    On a system without any zoneinfo folder, a well-formed "Area/City" name
//    (or "UTC") is trusted as is. POSIX rule strings ("CET-1CEST,M3.5.0,...")
//    name no IANA zone and are passed over.
// 2. Otherwise the target of the /etc/localtime symlink, after "zoneinfo/".
// The result is 1 to 64 bytes of valid UTF-8; anything else gives nothing.
std::optional<std::string> system_timezone();

// The zone name in a path into a zoneinfo folder: the text after the last
// "zoneinfo/", without a "posix/" or "right/" variant folder.
// "/var/db/timezone/zoneinfo/Europe/Berlin" -> "Europe/Berlin". Nothing when
// there is no "zoneinfo/" or the name is not 1 to 64 bytes of valid UTF-8.
std::optional<std::string> zone_name_from_path(std::string_view path);

// Whether `name` is a zone of the system's time-zone database, by its exact name: on a
// case-insensitive file system "asia/kolkata" still does not pass. Without any zoneinfo folder,
// a well-formed "Area/City" name (or "UTC") is trusted, as for system_timezone.
bool is_known_timezone(std::string_view name);
// The refusal of a zone is_known_timezone does not know, with an example of one it does.
std::string unknown_timezone_message(std::string_view name);

}  // namespace orvane
