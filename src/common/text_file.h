#pragma once
// Reading the game's data files without trusting them, and echoing their text in messages.
//
//   text_file::FileText f = text_file::ReadTextFile(path);
//   if (!f.ok) text_file::ReportOnce("blocks: cannot read " + text_file::QuotePath(path) +
//                                    " (" + f.problem + ")");
#include <cstddef>
#include <string>
#include <string_view>

namespace text_file {

// The most a data file (a block, clothes.txt, settings.json) may hold.
inline constexpr size_t kDataFileCap = size_t{1} << 20;
// How much of a piece of input a message quotes, and of a path.
inline constexpr size_t kQuoteMax = 60;
inline constexpr size_t kPathMax = 240;

struct FileText {
    bool ok = false;
    std::string text;
    std::string problem;   // why not, for a message: "not a regular file", "over 1 MiB", ...
    bool missing = false;  // nothing of that name: no problem for a file that may be absent
};

// The whole of a regular file of at most `cap` bytes. A pipe, a device or a folder is refused
// without waiting on it, and an oversized file before any of it is read.
FileText ReadRegularFile(const std::string& path, size_t cap);
// The same for text: a leading UTF-8 byte-order mark is dropped.
FileText ReadTextFile(const std::string& path, size_t cap = kDataFileCap);

// "1 MiB", "64 KiB", "100 bytes".
std::string SizeName(size_t bytes);

// Input made safe for a one-line message: control bytes and bytes that are not UTF-8 shown as
// \n, \t, \r or \xNN; cut after `max` characters with "...".
std::string QuoteForMessage(std::string_view s, size_t max = kQuoteMax);
inline std::string QuotePath(std::string_view path) {
    return QuoteForMessage(path, kPathMax);
}

// Prints `line` on stderr unless this process printed it already (for the same `where`, when
// given); true when printed. Safe from any thread.
bool ReportOnce(const std::string& line, std::string_view where = {});

}  // namespace text_file
