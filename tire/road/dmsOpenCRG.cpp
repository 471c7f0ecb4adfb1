// The "openCRG" road object: a road read from an OpenCRG file, sampled at verification and read again
// for each run, whose queries need the data set's contact point.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/AppPaths.h"
#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "mechanics/vocabulary/RoadVocabulary.h"
#include "geometry/construction/Node.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/sources/ModelSource.h"
#include "model/values/ModelValues.h"
#include "platform/opencrg/OpenCrg.h"
#include "tire/road/OpenCRG.h"
#include "tire/road/RoadParameters.h"
#include "tire/road/dmsRoad.h"

namespace rg = Mekvora::Road::Geometry;

namespace {
constexpr int kOpenCrgParams = 10;  // node, file name; mu_s, k_r, quality, five display keys
constexpr double kQualityTolerance = 1e-8;

// The file a road file takes its data or its keys from (its $ROAD_CRG_FILE section), as that file names it; empty
// when it names none. Only the header is looked at: it ends at the "$$" line. next gives the file's lines one after
// the other (as std::getline does) and false after the last.
template <class NextLine>
std::string ReferencedNameOfLines(const NextLine& next)
{
    std::string line, name, section;
    std::size_t read = 0;
    constexpr std::size_t kHeaderLimit = 1 << 20;
    while (read < kHeaderLimit && next(line)) {
        // A file saved as UTF-8 by an editor that marks it so begins with the byte order mark, as the reader
        // knows.
        if (read == 0 && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        read += line.size() + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with("$$"))
            break;
        std::string_view t(line);
        const auto first = t.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            continue;
        t.remove_prefix(first);
        if (t[0] == '*' || t[0] == '%' || t[0] == '!' || t.starts_with("$!"))
            continue;
        if (t[0] == '$') {
            section.assign(t.substr(1, t.find_first_of(" \t!", 1) - 1));
            for (char& c : section)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            continue;
        }
        if (section != "ROAD_CRG_FILE")
            continue;
        t = t.substr(0, t.find('!'));
        if (const auto equals = t.find('='); equals != std::string_view::npos)
            t.remove_prefix(equals + 1);
        const auto from = t.find_first_not_of(" \t"), to = t.find_last_not_of(" \t");
        if (from == std::string_view::npos)
            continue;
        t = t.substr(from, to - from + 1);
        if (t.size() >= 2 && (t.front() == '\'' || t.front() == '"') && t.back() == t.front())
            t = t.substr(1, t.size() - 2);
        name += t;  // a name may run on over several records
    }
    return name;
}

std::string ReferencedName(std::istream& in)
{
    return ReferencedNameOfLines([&in](std::string& line) { return static_cast<bool>(std::getline(in, line)); });
}

// The same of a file's bytes held already, looked at where they lie.
std::string ReferencedName(std::string_view bytes)
{
    std::size_t pos = 0;
    return ReferencedNameOfLines([&](std::string& line) {
        if (pos >= bytes.size())
            return false;
        const std::size_t eol = bytes.find('\n', pos);
        line.assign(bytes.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos));
        pos = eol == std::string_view::npos ? bytes.size() : eol + 1;
        return true;
    });
}

// A name as the model's texts take it: a file written on Windows may name the file beside it with backslashes, which
// the archive of a packed project and the file system here know as slashes.
std::string SlashedName(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// The model's 8-bit text of a name a road file gives, or of the reader's text, which names files as the file system
// does. A file saved as UTF-8 names a file in Cyrillic in UTF-8, which the reader finds on disk as it is, while the
// model, its list of files, a packed project's archive and the messages name files in code page 1251; a text in code
// page 1251 (never well-formed UTF-8 beyond ASCII) or in ASCII is that text already.
std::string ModelTextOfName(const std::string& name) { return isUtf8Text(name) ? fromUtf8(name) : name; }

// A name relative to the folder of a file named base, as a name of base's kind; empty when the name is absolute or
// leaves the folder a relative base starts from.
std::string BesideName(const std::string& base, const std::string& name)
{
    const std::filesystem::path referenced(name);
    if (name.empty() || referenced.is_absolute() || referenced.has_root_name())
        return {};
    const std::string joined =
        (std::filesystem::path(base).parent_path() / referenced).lexically_normal().generic_string();
    return joined.empty() || joined.starts_with("..") ? std::string() : joined;
}

// Whether a name is the model's 8-bit text beyond ASCII (code page 1251), which names no file as its bytes stand.
bool IsEightBitName(const std::string& name)
{
    return !isUtf8Text(name) &&
           std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The file a data set is read from. In a packed project (a results file, a packed copy of the model) the road
// file is the archive's entry under the name the model gives, with the files it takes its data from beside it;
// the reader, taking files, reads copies of them in a folder of their own that lives as long as this. A road file
// on disk that names the file it takes its data from in code page 1251 (written by a program that knows no other)
// is read from such copies too, each under the name's bytes, the reader's own way of finding it. Otherwise, and
// when the copies do not read while the file is on disk, the file on disk.
class CrgSource {
public:
    CrgSource(const std::string& text, const std::string& resolved) : path_(resolved), shown_(resolved), disk_(resolved)
    {
        const ModelManager* manager = CurrentManager();
        const ModelSourceServices& services = GetModelSourceServices();
        if (manager && manager->IsArchiveMode() && services.packedFile && !text.empty()) {
            if (std::optional<std::string> bytes = services.packedFile(text)) {
                packed_ = true;
                shown_ = text;
                Copy(text, std::move(*bytes), services.packedFile);
                return;
            }
        }
        if (resolved.empty())
            return;
        // On disk: copies only where a file of the chain names the next in code page 1251. The headers tell; only
        // regular files are opened (a pipe would never end).
        auto regular = [](const std::string& file) {
            std::error_code ec;
            return std::filesystem::is_regular_file(pathFromText(file), ec);
        };
        bool eightBit = false;
        std::string name = resolved;
        for (int depth = 0; depth < 16 && !name.empty() && !eightBit && regular(name); ++depth) {
            std::ifstream header(pathFromText(name), std::ios::binary);
            if (!header)
                break;
            const std::string referenced = SlashedName(ReferencedName(header));
            eightBit = IsEightBitName(referenced);
            name = BesideName(name, ModelTextOfName(referenced));
        }
        auto fromDisk = [regular](const std::string& file) -> std::optional<std::string> {
            if (!regular(file))
                return std::nullopt;
            // Read at its size in one piece: a stream gathering it would grow to twice the file.
            std::error_code ec;
            const auto size = std::filesystem::file_size(pathFromText(file), ec);
            std::ifstream in(pathFromText(file), std::ios::binary);
            if (ec || !in)
                return std::nullopt;
            std::string bytes(static_cast<std::size_t>(size), '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            bytes.resize(static_cast<std::size_t>(in.gcount()));
            // A file that grew since its size was taken is taken to its end, as it reads.
            if (!in.eof() && in.peek() != std::ifstream::traits_type::eof()) {
                std::ostringstream rest;
                rest << in.rdbuf();
                bytes += std::move(rest).str();
            }
            return in.bad() ? std::nullopt : std::optional<std::string>(std::move(bytes));
        };
        if (std::optional<std::string> bytes = eightBit ? fromDisk(resolved) : std::nullopt) {
            copied_ = true;
            Copy(resolved, std::move(*bytes), fromDisk);
            if (!fault_.empty()) {
                // Where no copy can be made the file on disk is read, as it stands.
                copied_ = false;
                fault_.clear();
            }
        }
    }
    ~CrgSource()
    {
        if (folder_.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    CrgSource(const CrgSource&) = delete;
    CrgSource& operator=(const CrgSource&) = delete;

    // A data set read from the source that passes the library's check; 0 otherwise (nothing left loaded, and
    // Fault() says why when the reader does not).
    int Load()
    {
        if (packed_ && !fault_.empty())
            return 0;
        // The path of a disk file is a text of the model (8-bit); the library opens the system's file name.
        int id = Read(packed_ || copied_ ? path_ : pathFromText(path_).string());
        if (id == 0 && (packed_ || copied_)) {
            fault_ = Shown(crgLastError());
            // An entry whose copies do not read (a file it takes its data from is not in the archive) is read
            // where the model has it, when it is there.
            std::error_code ec;
            if (const std::filesystem::path disk = pathFromText(disk_);
                !disk_.empty() && std::filesystem::exists(disk, ec))
                if ((id = Read(disk.string())) != 0)
                    fault_.clear();
        }
        return id;
    }
    bool Exists() const
    {
        std::error_code ec;
        return packed_ || std::filesystem::exists(pathFromText(disk_), ec);
    }
    // A text of the reader as the model's 8-bit text, with the copies named as the model names the files they copy.
    // The reader names a copy by the bytes it was written under, which mix the model's 8-bit text (the name the
    // model gives) with the bytes a road file names the next by (UTF-8 or code page 1251): each copy's name is put
    // back as the model's name of its file, and the rest of the text, the reader's own, is taken piece by piece.
    std::string Shown(const std::string& text) const
    {
        if ((!packed_ && !copied_) || folder_.empty())
            return ModelTextOfName(text);
        const std::string folder = folder_.string() + "/";
        const std::string shownFolder = std::filesystem::path(shown_).parent_path().generic_string();
        const std::string replacement = shownFolder.empty() ? std::string() : shownFolder + "/";
        std::string out;
        std::size_t at = text.find(folder);
        out += ModelTextOfName(text.substr(0, at));
        while (at != std::string::npos) {
            at += folder.size();
            const std::size_t next = text.find(folder, at);
            const std::string_view piece = std::string_view(text).substr(at, next - at);
            // The longest copy's name the piece begins with; a name the reader gives that no copy has (a file
            // not found beside them) keeps its folder given as the model's.
            const Copied* named = nullptr;
            for (const Copied& copy : copies_)
                if (piece.starts_with(copy.relative) && (!named || copy.relative.size() > named->relative.size()))
                    named = &copy;
            if (named)
                out += named->entry + ModelTextOfName(std::string(piece.substr(named->relative.size())));
            else
                out += replacement + ModelTextOfName(std::string(piece));
            at = next;
        }
        return out;
    }
    const std::string& ShownPath() const { return shown_; }
    // Why the file could not be read where the reader's own text is not the one to give, as the model's 8-bit
    // text; empty otherwise.
    const std::string& Fault() const { return fault_; }

private:
    // Copies of the road file (bytes, named first as the model names its files) and of the files it takes its data
    // or keys from, as far as fetch gives them by the model's names, in a folder of their own; path_ names the
    // first copy. fault_ tells when not even that one could be made.
    template <class Fetch>
    void Copy(const std::string& first, std::string bytes, const Fetch& fetch)
    {
        fault_ = "the file " + first + " could not be copied to a file of its own";
        if (packed_)
            fault_ = "the archive's entry " + first + " could not be copied to a file of its own";
        static std::atomic<unsigned> serial{0};
        std::error_code ec;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        if (ec)
            return;
        folder_ = temp / fmt::format("mekvora-crg-{:x}-{}-{}", reinterpret_cast<std::uintptr_t>(this),
                                     std::chrono::steady_clock::now().time_since_epoch().count(), ++serial);
        const std::string leaf = std::filesystem::path(first).filename().generic_string();
        std::string entry = first, copy = leaf.empty() ? std::string("road.crg") : leaf;
        if (!Write(copy, bytes))
            return;
        path_ = (folder_ / copy).string();
        copies_.push_back({copy, entry});
        fault_.clear();
        for (int depth = 0; depth < 16; ++depth) {
            // The copy goes where the reader looks for it, by the name's bytes; the entry is named as the model
            // names its files. The bytes written go before the next file's are fetched.
            const std::string referenced = SlashedName(ReferencedName(std::string_view(bytes)));
            std::string().swap(bytes);
            const std::string nextEntry = BesideName(entry, ModelTextOfName(referenced)),
                              nextCopy = BesideName(copy, referenced);
            std::optional<std::string> next = nextEntry.empty() || nextCopy.empty() ? std::nullopt : fetch(nextEntry);
            if (!next || !Write(nextCopy, *next))
                break;
            copies_.push_back({nextCopy, nextEntry});
            bytes = std::move(*next);
            entry = nextEntry;
            copy = nextCopy;
        }
    }
    static int Read(const std::string& name)
    {
        const int id = crgLoaderReadFile(name.c_str());
        if (id == 0)
            return 0;
        if (!crgCheck(id)) {
            crgDataSetRelease(id);
            return 0;
        }
        return id;
    }
    bool Write(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path target = folder_ / relative;
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        return static_cast<bool>(out);
    }

    // A copy, by its name in the copies' folder (the bytes it was written under), and the model's name of the file
    // it copies.
    struct Copied {
        std::string relative, entry;
    };

    std::string path_, shown_, fault_, disk_;
    std::filesystem::path folder_;
    std::vector<Copied> copies_;
    bool packed_ = false, copied_ = false;
};

// What is wrong with a file the road cannot take (the file missing, or the file, the line or, for binary data,
// the byte, and the reader's reason), then the road's own message.
void LogFileFault(const dmsPassport& road, const CrgSource& source)
{
    const std::string name = FullDottedName(&road);
    if (!source.Exists()) {
        logUtf8Message("E: В дороге < @1 > не найден CRG-файл @2");
        addMessageArg(name);
        addMessageArg(source.ShownPath());
    } else if (crgLastError().ends_with("not enough memory for the data set")) {
        logUtf8Message("E: В дороге < @1 > не хватило памяти для данных CRG-файла @2");
        addMessageArg(name);
        addMessageArg(source.ShownPath());
    } else {
        logUtf8Message("E: В дороге < @1 > CRG-файл содержит некорректные данные: @2");
        addMessageArg(name);
        addMessageArg(!source.Fault().empty()  ? source.Fault()
                      : crgLastError().empty() ? source.ShownPath()
                                               : source.Shown(crgLastError()));
    }
    logErrorArg(41, 67, name);
}

// The file name as the model writes it: parameter 1's text.
std::string FileText(const dmsPassport& road)
{
    auto* name = road.GetParam(1) ? dynamic_cast<const dmsString*>(road.GetParam(1)->GetTarget()) : nullptr;
    return name ? name->Text() : std::string();
}
}  // namespace

dmsOpenCRG::dmsOpenCRG() : dmsSimpleRoad(methodcode::ROAD_CRG, kOpenCrgParams) {}

dmsOpenCRG::~dmsOpenCRG() { ReleaseDataSet(); }

void dmsOpenCRG::ReleaseDataSet()
{
    if (auto* crg = dynamic_cast<rg::OpenCRG*>(geometry.get()))
        crg->Detach();
    if (dataSetId > 0) {
        crgContactPointDeleteAll(dataSetId);
        crgDataSetRelease(dataSetId);
    }
    dataSetId = 0;
}

void dmsOpenCRG::GetFileNames(std::vector<std::string>& names) const
{
    names.clear();
    const std::string text = FileText(*this);
    if (text.empty())
        return;
    names.push_back(text);
    // The files it takes its data or keys from go along too, named as the model names its own, so that a packed
    // project holds them beside it; a packed project's own entries are read from its archive.
    const ModelManager* manager = CurrentManager();
    const ModelSourceServices& services = GetModelSourceServices();
    const bool packed = manager && manager->IsArchiveMode() && services.packedFile;
    std::string name = text, path = ResolvePath(text);
    for (int depth = 0; depth < 16; ++depth) {
        std::unique_ptr<std::istream> in;
        if (std::optional<std::string> bytes = packed ? services.packedFile(name) : std::nullopt)
            in = std::make_unique<std::istringstream>(std::move(*bytes));
        else if (auto file = std::make_unique<std::ifstream>(pathFromText(path), std::ios::binary); *file)
            in = std::move(file);
        if (!in)
            break;
        const std::string referenced = ModelTextOfName(SlashedName(ReferencedName(*in)));
        const std::string nextName = BesideName(name, referenced), nextPath = BesideName(path, referenced);
        if (nextName.empty() || nextPath.empty() || std::find(names.begin(), names.end(), nextName) != names.end())
            break;
        names.push_back(nextName);
        name = nextName;
        path = nextPath;
    }
}

bool dmsOpenCRG::Verify()
{
    if (!dmsImage::Verify())
        return false;
    dmsNode* node = BaseNode();
    auto* name = GetParam(1) ? dynamic_cast<dmsString*>(GetParam(1)->GetTarget()) : nullptr;
    if (!node || !name) {
        logErrorArg(41, 67, FullDottedName(this));
        return false;
    }
    // A data set of a run still loaded is released first: verification works on a fresh one.
    ReleaseDataSet();
    filePath = ResolvePath(name->Text());
    CrgSource source(name->Text(), filePath);
    dataSetId = source.Load();
    if (dataSetId == 0) {
        LogFileFault(*this, source);
        return false;
    }
    if (!RoadParameters::CheckScalars(*this, {{2, &frictionCoefficient, RoadParameters::kNumber},
                                              {3, &staticFrictionFactor, RoadParameters::kNumber},
                                              {4, &quality, RoadParameters::kNumber}})) {
        ReleaseDataSet();
        return false;
    }
    if (quality - kQualityTolerance > 1.0) {
        logErrorArg(42, 1, FullDottedName(this));
        ReleaseDataSet();
        return false;
    }
    if (!node->BringUpToDate()) {
        ReleaseDataSet();
        return false;
    }
    // The size first: a grid too large for the memory is refused before any of it is taken.
    if (const double bytes = rg::OpenCRG::BuildBytes(dataSetId, quality), limit = tableMemoryLimitBytes();
        !(bytes <= limit)) {
        logUtf8Message("E: Дорога < @1 > из CRG-файла заняла бы @2 МБ памяти, больше допустимых @3 МБ "
                       "(настройка расчёта table_memory_limit_MB)");
        addMessageArg(FullDottedName(this));
        addMessageArg(std::to_string(std::llround(bytes / 1e6)));
        addMessageArg(std::to_string(std::llround(limit / 1e6)));
        ReleaseDataSet();
        logErrorArg(41, 67, FullDottedName(this));
        return false;
    }
    // A road that was verified before and whose file still gives the numbers it was sampled from, at the same
    // quality on the same node, stays as it is (a model names its road once for each tire that rolls on it, and
    // each name verifies it again): a second road is not sampled beside the first.
    std::uint64_t digest = 0;
    const bool digested = crgDataSetGetDigest(dataSetId, &digest) != 0;
    if (digested && geometry && built_.geometry == geometry.get() && built_.digest == digest &&
        built_.quality == quality && built_.node == node) {
        ReleaseDataSet();
        CollectBody();
        RefreshRoadDrawing();
        return true;
    }
    // The drawing mesh is filled into a copy, so that a failed build leaves the road as it was.
    Mekvora::Road::Visualization::VisualizationData mesh;
    auto crg = std::make_shared<rg::OpenCRG>(&node->m_LSK_in_SKP, dataSetId, &mesh, quality);
    bool built = false;
    try {
        built = crg->Build();
    } catch (const std::bad_alloc&) {
        logUtf8Message("E: Для дороги < @1 > из CRG-файла не хватило памяти");
        addMessageArg(FullDottedName(this));
    }
    // The samples are all the geometry keeps: the data set goes until a run reads the file again.
    ReleaseDataSet();
    if (!built) {
        // A file read whole whose road has no point somewhere (heights kept NaN by its GRID_NAN_MODE) says
        // where.
        if (!crg->sampleFault.empty()) {
            logUtf8Message("E: В дороге < @1 > CRG-файл содержит некорректные данные: @2");
            addMessageArg(FullDottedName(this));
            addMessageArg(source.Shown(crg->sampleFault));
        }
        logErrorArg(41, 67, FullDottedName(this));
        return false;
    }
    crg->drawing = this;
    static_cast<Mekvora::Road::Visualization::VisualizationData&>(*this) = std::move(mesh);
    built_ = digested ? BuiltFrom{crg.get(), digest, quality, node} : BuiltFrom{};
    geometry = std::move(crg);
    CollectBody();
    RefreshRoadDrawing();
    return true;
}

bool dmsOpenCRG::Fixation()
{
    auto* crg = dynamic_cast<rg::OpenCRG*>(geometry.get());
    ReleaseDataSet();
    CrgSource source(FileText(*this), filePath);
    dataSetId = crg ? source.Load() : 0;
    if (crg && dataSetId == 0) {
        LogFileFault(*this, source);
        return false;
    }
    const int contactPoint = dataSetId > 0 ? crgContactPointCreate(dataSetId) : -1;
    if (contactPoint == -1) {
        ReleaseDataSet();
        logErrorArg(41, 67, FullDottedName(this));
        return false;
    }
    crg->Attach(dataSetId, contactPoint);
    return dmsSimpleRoad::Fixation();
}

void dmsOpenCRG::ReleaseFixation() { ReleaseDataSet(); }

void RegisterOpenCrgRoad()
{
    SetRoadConstructor(typecode::ROAD, methodcode::ROAD_CRG, []() -> dmsPassport* { return new dmsOpenCRG(); });
}
