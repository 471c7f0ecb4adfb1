#include "flexbody/files/FlexFileReader.h"

#include "flexbody/files/MFBReader.h"
#include "flexbody/files/MNFReader.h"

using namespace Mekvora::FlexBody;

bool FlexFileReader::MatchExtension(const std::filesystem::path& path, int allowedKinds)
{
    const auto found = extensions.find(path.extension().string());
    if (found == extensions.end() || (found->second != allowedKinds && allowedKinds != 3))
        return false;
    kind = found->second;
    return true;
}

FlexFileReader::ProbeResult FlexFileReader::Probe(const std::filesystem::path& path, int allowedKinds,
                                                  std::ifstream& stream)
{
    ProbeResult result;
    if (!MatchExtension(path, allowedKinds)) {
        error = "файл " + path.string() + " не является файлом упругого тела допустимого вида";
        return result;
    }
    stream.open(path, std::ios::binary);
    unsigned char head[5] = {};
    if (!stream || !stream.read(reinterpret_cast<char*>(head), kind == 2 ? 5 : 4)) {
        error = stream.is_open() ? "файл " + path.string() + " пуст или слишком короткий"
                                 : "файл " + path.string() + " не открывается";
        stream.close();
        return result;
    }
    if (kind == 2) {
        precision = head[0] == 0 ? 0 : 1;
        version = head[4];
        if (version < 11 || version > 14) {
            error = "файл " + path.string() + " имеет неизвестную версию MFB " + std::to_string(version);
            stream.close();
            return result;
        }
    } else {
        precision = head[2] == 3 ? 0 : 1;
        if (head[3] != '<') {
            error = "файл " + path.string() + " не является модальным нейтральным файлом";
            stream.close();
            return result;
        }
        version = 60;
    }
    result = {version, precision, kind, true};
    return result;
}

std::unique_ptr<IFEMReader> FlexFileReader::CreateReader(const std::filesystem::path& path, int fileKind,
                                                         int flag) const
{
    if (flag != 0 && flag != 1)
        return nullptr;
    if (fileKind == 1)
        return flag == 0 ? std::unique_ptr<IFEMReader>(std::make_unique<MNFReader<0>>(path))
                         : std::make_unique<MNFReader<1>>(path);
    if (fileKind == 2 && version == 12)
        return flag == 0 ? std::unique_ptr<IFEMReader>(std::make_unique<MFBReader<12, 0>>(path))
                         : std::make_unique<MFBReader<12, 1>>(path);
    if (fileKind == 2 && version == 13)
        return flag == 0 ? std::unique_ptr<IFEMReader>(std::make_unique<MFBReader<13, 0>>(path))
                         : std::make_unique<MFBReader<13, 1>>(path);
    return nullptr;
}

bool FlexFileReader::Read(AtomFlexData& record, const std::filesystem::path& path, int allowedKinds)
{
    error.clear();
    std::ifstream stream;
    const ProbeResult probe = Probe(path, allowedKinds, stream);
    if (!probe.ok)
        return false;
    const std::unique_ptr<IFEMReader> reader = CreateReader(path, probe.kind, probe.precision);
    if (!reader) {
        error = "файл " + path.string() + " имеет версию MFB " + std::to_string(version) + ", которая не читается";
        return false;
    }
    stream.clear();
    stream.seekg(0);
    const bool ok = reader->read(record, stream);
    if (!ok)
        error = path.string() + ": " + reader->failure();
    return ok;
}
