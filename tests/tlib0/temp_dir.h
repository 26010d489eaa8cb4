// A fresh directory under /tmp for one test, removed with everything in it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempDir {
public:
    TempDir() {
        // mkdtemp rewrites the trailing XXXXXX of this buffer in place, so it must be a writable
        // array rather than a literal; the text it returns is copied into mPath before the buffer
        // goes out of scope.
        char name[] = "/tmp/vantrel-test-XXXXXX";
        mPath = mkdtemp(name);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when removal fails or the
        // directory is already gone.
        std::filesystem::remove_all(mPath, ec);
    }
    const std::string& path() const { return mPath; }
    // Joins by plain concatenation, so a name containing slashes reaches into subdirectories and
    // nothing is normalized.
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(*this / name, std::ios::binary);
        out << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(*this / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string mPath;
};

// Changes the working directory for one scope.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& dir) : mOld(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    // Restores the directory that was current at construction, also when the scope is left by an
    // exception.
    ~WorkingDirectory() { std::filesystem::current_path(mOld); }

private:
    std::filesystem::path mOld;
};
