#include "platform/MappedFile.h"

#include <system_error>

#include <boost/interprocess/file_mapping.hpp>
#include <boost/interprocess/mapped_region.hpp>

struct MappedFile::Mapping {
    boost::interprocess::file_mapping file;
    boost::interprocess::mapped_region region;
};

MappedFile::MappedFile() = default;
MappedFile::~MappedFile() = default;

void MappedFile::open(const std::filesystem::path& path)
{
    close();
    // A missing path is no error; a status query that fails otherwise raises filesystem_error.
    if (!std::filesystem::is_regular_file(std::filesystem::status(path))) {
        state_ = NotAFile;
        return;
    }
    std::error_code ec;
    auto mapping = std::make_unique<Mapping>();
    mapping->file = boost::interprocess::file_mapping(path.c_str(), boost::interprocess::read_only);
    const auto length = std::filesystem::file_size(path, ec);
    // A file of length zero cannot be mapped; it reads as an empty text.
    if (!ec && length > 0) {
        mapping->region = boost::interprocess::mapped_region(mapping->file, boost::interprocess::read_only);
        data_ = static_cast<const char*>(mapping->region.get_address());
        size_ = mapping->region.get_size();
    }
    mapping_ = std::move(mapping);
    state_ = Read;
}

void MappedFile::close()
{
    mapping_.reset();
    data_ = nullptr;
    size_ = 0;
    state_ = NotOpened;
}
