// A read-only view of a whole file in memory, used by the settings loaders and other readers.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

class MappedFile {
public:
    enum State { NotOpened = 0, NotAFile = 1, Read = 2 };

    MappedFile();
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the file when the path names an existing regular file (state Read), else state NotAFile.
    // A file that exists but cannot be opened raises boost::interprocess::interprocess_exception, a status
    // query that fails for another reason than a missing path std::filesystem::filesystem_error; the state
    // then stays NotOpened with nothing mapped.
    void open(const std::filesystem::path& path);
    void close();

    State state() const { return state_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::string_view text() const { return {data_ ? data_ : "", size_}; }

private:
    struct Mapping;
    std::unique_ptr<Mapping> mapping_;
    State state_ = NotOpened;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};
