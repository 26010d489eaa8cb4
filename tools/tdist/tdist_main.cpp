// vantrel-tdist: the command-line tool for tdist archives.
//
//   vantrel-tdist pack [--block-size N] [--update] DIR ARCHIVE
//   vantrel-tdist list ARCHIVE
//   vantrel-tdist cat ARCHIVE PATH
//   vantrel-tdist extract ARCHIVE DIR
//
// pack stores every file below DIR under its path relative to DIR in
// canonical form (lower case, '/' separated); the archive is written to a
// temporary file beside ARCHIVE and moved over it when complete. With
// --update an archive that is newer than every file and directory of the tree
// and holds exactly its files, by name and size, is left as it is. list prints
// one line per entry: name, size, stored size, first block and compression,
// separated by tabs. Errors go to standard error with the exception's message
// and its causes; the exit status is then 1 (2 for a usage error).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/std_filesystem.h"
#include "tlib0/cpp/io/stdio_streams.h"
#include "tlib0/cpp/io/tdist_filesystem.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

using namespace tovak;
using namespace tovak::io;
namespace fs = std::filesystem;

namespace {

constexpr const char* PROGRAM = "vantrel-tdist";

int usage() {
    std::fprintf(stderr,
                 "usage: %s pack [--block-size N] [--update] DIR ARCHIVE\n"
                 "       %s list ARCHIVE\n"
                 "       %s cat ARCHIVE PATH\n"
                 "       %s extract ARCHIVE DIR\n",
                 PROGRAM, PROGRAM, PROGRAM, PROGRAM);
    return 2;
}

std::string describe(const Exception& e) {
    std::string text = e.getMessage().empty() ? e.getTypeName() : e.getMessage();
    if (e.hasCause()) {
        text += ": " + describe(e.getCause());
    }
    return text;
}

ref<TdistFileSystem> openArchive(const std::string& path) {
    return openTdistFileSystem(ref<IStream>(new StdioFileStream(path, OpenMode::READ)), 0);
}

struct PackedFile {
    fs::path source;
    uint64_t size;
};

// Whether archive already holds the tree: newer than every file and
// directory of it, the same names and sizes.
bool isUpToDate(const std::string& archive, const std::map<std::string, PackedFile>& files,
                const std::vector<fs::path>& directories) {
    std::error_code error;
    const fs::file_time_type stamp = fs::last_write_time(archive, error);
    if (error) {
        return false;
    }
    for (const fs::path& d : directories) {
        if (fs::last_write_time(d, error) >= stamp || error) {
            return false;
        }
    }
    for (const auto& item : files) {
        if (fs::last_write_time(item.second.source, error) >= stamp || error) {
            return false;
        }
    }
    try {
        ref<TdistFileSystem> tdist = openArchive(archive);
        if (tdist->getEntries().size() != files.size()) {
            return false;
        }
        for (const auto& item : files) {
            auto entry = tdist->getEntries().find(item.first);
            if (entry == tdist->getEntries().end() || entry->second.size != item.second.size) {
                return false;
            }
        }
    } catch (const Exception&) {
        return false;
    }
    return true;
}

int pack(const std::string& dir, const std::string& archive, unsigned blockSize, bool update) {
    if (!fs::is_directory(dir)) {
        throw FileNotFoundException(formatString("%s", dir.c_str()));
    }
    // Canonical name -> file; walking order does not matter, names are sorted.
    std::map<std::string, PackedFile> files;
    std::vector<fs::path> directories{fs::path(dir)};
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory()) {
            directories.push_back(it->path());
            continue;
        }
        if (!it->is_regular_file()) {
            continue;
        }
        std::string relative = it->path().lexically_relative(dir).generic_string();
        std::string name = TdistFileSystem::canonicalName(tepath(relative));
        auto previous = files.find(name);
        if (previous != files.end()) {
            throw InvalidArgumentException(formatString("'%s' and '%s' have the same archive name '%s'",
                                                        previous->second.source.c_str(), it->path().c_str(),
                                                        name.c_str()));
        }
        uint64_t size = it->file_size();
        if (size > 0x7fffffffu) {
            throw InvalidArgumentException(formatString("file too large for tdist: '%s'", it->path().c_str()));
        }
        files[name] = PackedFile{it->path(), size};
    }

    if (update && isUpToDate(archive, files, directories)) {
        return 0;
    }
    const std::string temporary = archive + ".tmp";
    std::error_code ignored;
    fs::remove(temporary, ignored);
    try {
        ref<IStream> out(new StdioFileStream(temporary, OpenMode::READ | OpenMode::WRITE | OpenMode::CREATE));
        ref<TdistFileSystem> tdist = createTdistFileSystem(out, 0, blockSize);
        for (const auto& item : files) {
            ref<IStream> in(new StdioFileStream(item.second.source.string(), OpenMode::READ));
            tdist->addFile(tepath(item.first), in, unsigned(item.second.size));
            in->close();
        }
        tdist->commit();
        out->close();
    } catch (...) {
        fs::remove(temporary, ignored);
        throw;
    }
    fs::rename(temporary, archive);

    return 0;
}

int list(const std::string& archive) {
    ref<TdistFileSystem> tdist = openArchive(archive);
    for (const auto& item : tdist->getEntries()) {
        const TdistEntry& e = item.second;
        std::printf("%s\t%u\t%u\t%u\t%s\n", item.first.c_str(), e.size, e.compressed_size, e.first_block,
                    e.compression <= TdistCompression::BZIP2 ? tdistfs_v1::compressionName(e.compression) : "?");
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

void copyToFile(IStream& in, std::FILE* out, const std::string& what) {
    std::vector<char> piece(1 << 18);
    for (;;) {
        int32_t n = in.read(piece.data(), int(piece.size()));
        if (n < 0) {
            break;
        }
        if (std::fwrite(piece.data(), 1, size_t(n), out) != size_t(n)) {
            throw IOException(formatString("cannot write '%s'", what.c_str()));
        }
    }
}

int cat(const std::string& archive, const std::string& path) {
    ref<TdistFileSystem> tdist = openArchive(archive);
    ref<IStream> in = tdist->open(tepath(path), OpenMode::READ);
    copyToFile(*in, stdout, "standard output");
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int extract(const std::string& archive, const std::string& dir) {
    ref<TdistFileSystem> tdist = openArchive(archive);
    fs::create_directories(dir);
    for (const auto& item : tdist->getEntries()) {
        tepath name(item.first, &acceptAnyName);
        bool leaves = name.hasRootOrPrefix() || fs::path(item.first).is_absolute();
        for (const fs::path& part : fs::path(item.first)) {
            leaves = leaves || part == "..";
        }
        if (leaves) {
            throw IOException(formatString("entry name leaves the target directory: '%s'", item.first.c_str()));
        }
        const fs::path target = fs::path(dir) / fs::path(item.first);
        fs::create_directories(target.parent_path());
        fs::remove(target);
        std::FILE* out = std::fopen(target.c_str(), "wb");
        if (!out) {
            throw IOException(formatString("cannot write '%s': %s", target.c_str(), std::strerror(errno)));
        }
        try {
            ref<IStream> in = tdist->open(name, OpenMode::READ);
            copyToFile(*in, out, target.string());
        } catch (...) {
            std::fclose(out);
            throw;
        }
        if (std::fclose(out) != 0) {
            throw IOException(formatString("cannot write '%s'", target.c_str()));
        }
    }
    return 0;
}

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usage();
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "pack") {
        unsigned blockSize = tdistfs_v1::TDIST_DEFAULT_BLOCK_SIZE;
        bool update = false;
        std::vector<std::string> rest;
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--block-size" && i + 1 < args.size()) {
                char* end = nullptr;
                unsigned long n = std::strtoul(args[++i].c_str(), &end, 10);
                if (!end || *end || n == 0 || n > tdistfs_v1::TDIST_MAX_BLOCK_SIZE) {
                    throw InvalidArgumentException(formatString("invalid block size: '%s'", args[i].c_str()));
                }
                blockSize = unsigned(n);
            } else if (args[i] == "--update") {
                update = true;
            } else {
                rest.push_back(args[i]);
            }
        }
        return rest.size() == 2 ? pack(rest[0], rest[1], blockSize, update) : usage();
    }
    if (command == "list" && args.size() == 1) {
        return list(args[0]);
    }
    if (command == "cat" && args.size() == 2) {
        return cat(args[0], args[1]);
    }
    if (command == "extract" && args.size() == 2) {
        return extract(args[0], args[1]);
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    tovak::setLogFileName("/dev/null");
    try {
        return run(argc, argv);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM, describe(e).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM, e.what());
    }
    return 1;
}
