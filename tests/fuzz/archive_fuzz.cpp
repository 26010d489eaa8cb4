// The tdist archive reader: open, list, look up and read every entry.
//
// An archive's directory and entries are encrypted, so mutated ciphertext
// would only ever give noise to the reader. The input is therefore an
// archive in plain form: the header as stored, and every region that the
// header and the directory describe decrypted. The target encrypts those
// regions with the build's archive key, each with its own initialisation
// vector, before the reader sees the bytes; the seeds are archives written by
// the project's archive writer and decrypted the same way.
#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/gzip.h>
#include <cryptopp/modes.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/fuzz/fuzz_support.h"
#include "tlib0/cpp/build_settings.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/hash_tdist.h"
#include "tlib0/cpp/io/stdio_streams.h"
#include "tlib0/cpp/io/tdist_filesystem.h"

using namespace tovak;
using namespace tovak::io;
using tdistfs_v1::TdistEntry;
using tdistfs_v1::TdistHeader;

namespace {

constexpr unsigned KEY_BYTES = 16;
// Bounds of what one input may make the harness or the reader do.
constexpr size_t MAX_DIRECTORY_BYTES = 1 << 20;
constexpr size_t MAX_ENTRIES = 4096;
constexpr size_t MAX_READ_BYTES = 1 << 20;

const uint8_t* archiveKey() {
    static uint8_t key[KEY_BYTES];
    static bool made = (deriveKeyBytes(archiveKeyText(), key, KEY_BYTES), true);
    (void)made;
    return key;
}

// Encrypts or decrypts in[begin, end) into out with the key and the
// initialisation vector of the name.
void crypt(const std::string& in, std::string& out, size_t begin, size_t end, const std::string& ivName,
           bool encrypt) {
    if (begin >= end) {
        return;
    }
    uint8_t iv[KEY_BYTES];
    deriveKeyBytes(ivName, iv, KEY_BYTES);
    const auto* source = reinterpret_cast<const CryptoPP::byte*>(in.data()) + begin;
    auto* target = reinterpret_cast<CryptoPP::byte*>(&out[0]) + begin;
    if (encrypt) {
        CryptoPP::CFB_Mode<CryptoPP::AES>::Encryption cipher(archiveKey(), KEY_BYTES, iv, KEY_BYTES);
        cipher.ProcessData(target, source, end - begin);
    } else {
        CryptoPP::CFB_Mode<CryptoPP::AES>::Decryption cipher(archiveKey(), KEY_BYTES, iv, KEY_BYTES);
        cipher.ProcessData(target, source, end - begin);
    }
}

// Between plain form and stored form: every region the header and the
// directory name, encrypted (encrypt) or decrypted; all else as it is.
std::string convert(const std::string& in, bool encrypt) {
    std::string out = in;
    TdistHeader header;
    if (in.size() < sizeof header) {
        return out;
    }
    std::memcpy(&header, in.data(), sizeof header);
    if (!tdistfs_v1::acceptHeader(header) || header.block_size < sizeof header || header.block_size > in.size()) {
        return out;
    }
    const uint64_t blockSize = header.block_size;
    auto region = [&](const TdistEntry& e) {
        uint64_t begin = std::min<uint64_t>(uint64_t(e.first_block) * blockSize, in.size());
        uint64_t end = std::min<uint64_t>(begin + e.compressed_size, in.size());
        return std::make_pair(size_t(begin), size_t(end));
    };
    auto directory = region(header.manifest);
    crypt(in, out, directory.first, directory.second, tdistfs_v1::TDIST_MANIFEST_NAME, encrypt);
    const std::string& plainSide = encrypt ? in : out;
    std::string records = plainSide.substr(directory.first, directory.second - directory.first);
    const size_t expected = size_t(std::min<uint64_t>(uint64_t(header.file_count) * sizeof(TdistEntry), MAX_DIRECTORY_BYTES));
    if (header.manifest.compression == tdistfs_v1::TdistCompression::GZIP) {
        std::string inflated(expected, '\0');
        try {
            // The sink outlives the chain, which only redirects into it.
            CryptoPP::ArraySink sink(reinterpret_cast<CryptoPP::byte*>(&inflated[0]), expected);
            CryptoPP::StringSource(records, true, new CryptoPP::Gunzip(new CryptoPP::Redirector(sink)));
            inflated.resize(size_t(sink.TotalPutLength()));
        } catch (const CryptoPP::Exception&) {
            return out;
        }
        records.swap(inflated);
    }
    const size_t count = std::min({size_t(header.file_count), records.size() / sizeof(TdistEntry), MAX_ENTRIES});
    for (size_t i = 0; i < count; ++i) {
        TdistEntry entry;
        std::memcpy(&entry, records.data() + i * sizeof entry, sizeof entry);
        if (!tdistfs_v1::acceptEntry(entry)) {
            continue;
        }
        auto r = region(entry);
        crypt(in, out, r.first, r.second, std::string(entry.name, strnlen(entry.name, sizeof entry.name)), encrypt);
    }
    return out;
}

size_t readAll(IFileSystem& fs, const tepath& path, size_t budget) {
    ref<IStream> in = fs.open(path, OpenMode::READ);
    char piece[4096];
    size_t total = 0;
    while (total < budget) {
        int32_t n = in->read(piece, int(std::min(sizeof piece, budget - total)));
        if (n < 0) {
            break;
        }
        total += size_t(n);
    }
    in->close();
    return total;
}

void listTree(IFileSystem& fs, const tepath& dir, int depth) {
    if (depth > 8) {
        return;
    }
    for (const tepath& p : fs.list(dir)) {
        if (fs.isDirectory(p)) {
            listTree(fs, p, depth + 1);
        }
    }
}

// Writes an archive of the files with the project's writer and returns it in
// plain form.
std::string plainArchive(const std::vector<std::pair<std::string, std::string>>& files, unsigned blockSize) {
    char name[] = "/tmp/vantrel-fuzz-archive-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd < 0) {
        return std::string();
    }
    {
        ref<IStream> out(new StdioFileStream(fd, true, OpenMode::READ | OpenMode::WRITE, name));
        ref<tdistfs_v1::TdistFileSystem> tdist = createTdistFileSystem(out, 0, blockSize);
        for (const auto& f : files) {
            ref<IStream> source = vantrel_fuzz::streamOf(reinterpret_cast<const uint8_t*>(f.second.data()), f.second.size());
            tdist->addFile(tepath(f.first), source, unsigned(f.second.size()));
        }
        tdist->commit();
        out->close();
    }
    std::ifstream in(name, std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(name);
    return convert(stored, false);
}

uint32_t swapped(uint32_t v) { return __builtin_bswap32(v); }

}  // namespace

VANTREL_FUZZ_TARGET(data, size) {
    std::string archive = convert(vantrel_fuzz::textOf(data, size), true);
    // The game opens its archive read-only, where a length that is not a
    // whole number of blocks is refused at once; filling the last block keeps
    // mutations that change the length interesting.
    if (archive.size() >= sizeof(TdistHeader)) {
        TdistHeader header;
        std::memcpy(&header, archive.data(), sizeof header);
        if (tdistfs_v1::acceptHeader(header) && header.block_size >= sizeof header && header.block_size <= 65536) {
            archive.resize((archive.size() + header.block_size - 1) / header.block_size * header.block_size, '\0');
        }
    }
    try {
        // Odd inputs go through a block cache as well.
        ref<tdistfs_v1::TdistFileSystem> tdist = openTdistFileSystem(
            vantrel_fuzz::streamOf(reinterpret_cast<const uint8_t*>(archive.data()), archive.size()),
            (size & 1) ? 16384 : 0);
        listTree(*tdist, tepath("."), 0);
        size_t budget = MAX_READ_BYTES;
        for (const auto& item : tdist->getEntries()) {
            try {
                tepath path(item.first, &acceptAnyName);
                if (tdist->exists(path) && tdist->isFile(path)) {
                    (void)tdist->getSize(path);
                    budget -= readAll(*tdist, path, budget);
                }
            } catch (const Exception&) {
                // one damaged entry: the others are still read
            } catch (const CryptoPP::Exception&) {
                // the decompressor's own errors on a damaged compressed entry
            }
        }
        budget -= readAll(*tdist, tepath(tdistfs_v1::TDIST_MANIFEST_NAME), budget);
    } catch (const Exception&) {
    } catch (const CryptoPP::Exception&) {
        // a compressed directory that does not inflate
    }
}

VANTREL_FUZZ_SEEDS(seeds) {
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "level " + std::to_string(i) + " = board\n";
    }
    std::string noise;
    for (int i = 0; i < 700; ++i) {
        noise += char((i * 131 + 7) & 0xff);
    }
    seeds.add("small.tdist", plainArchive({{"distdata/leveldata.txt", text}, {"a.txt", "hello\n"}}, 256));
    seeds.add("compressed-directory.tdist",
              plainArchive({{"a/b/c.png", noise}, {"a/d.txt", "x"}, {"e.bin", ""}, {"f/g", text.substr(0, 100)}}, 256));
    seeds.add("empty.tdist", plainArchive({}, 256));
    seeds.add("default-blocks.tdist", plainArchive({{"distdata/gc.dat", "<completion-data/>"}}, 4096));
    // The same archive with its records stored big-endian, which the reader
    // also accepts.
    std::string big = plainArchive({{"one.txt", "one"}}, 256);
    if (big.size() >= 2 * 256) {
        TdistHeader header;
        std::memcpy(&header, big.data(), sizeof header);
        const uint32_t directoryAt = header.manifest.first_block * 256;
        auto swapEntry = [](TdistEntry& e) {
            e.magic = swapped(e.magic), e.size = swapped(e.size);
            e.compressed_size = swapped(e.compressed_size), e.first_block = swapped(e.first_block);
        };
        if (directoryAt + sizeof(TdistEntry) <= big.size()) {
            TdistEntry entry;
            std::memcpy(&entry, big.data() + directoryAt, sizeof entry);
            swapEntry(entry);
            std::memcpy(&big[directoryAt], &entry, sizeof entry);
        }
        swapEntry(header.manifest);
        header.magic = swapped(header.magic), header.block_size = swapped(header.block_size);
        header.file_count = swapped(header.file_count), header.magic2 = swapped(header.magic2);
        std::memcpy(&big[0], &header, sizeof header);
        seeds.add("big-endian.tdist", big);
    }
}
