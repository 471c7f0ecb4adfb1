// The process-wide dictionary of the model language: object types, class descriptors per
// (type code, method code), keys, flag values and the operators of the set and inline statements,
// with every lookup the reader, the writer, the object store and the dialogs ask of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class dmsPassport;
struct Unit;

using dmsCodeSet = std::unordered_set<int32_t>;

// One row of the type table.
struct dmsTypeInfo {
    std::string keyword;
    std::string symbolicName;  // alternative keyword; an empty one never matches
    int32_t typeCode = 0;
    dmsCodeSet memberTypes;     // types that may be attached to an object of this type
    dmsCodeSet companionTypes;  // types made private with this one and offered in its class menu
    bool isDefinitionType = false;
    bool isParameterType = false;
    bool acceptsBindings = false;
    bool isInlineDefinable = false;
    bool reservedFlag = false;
    int32_t defaultMethod = 0;
    dmsCodeSet acceptedTypes;  // accepted where this type is required
    int32_t bitmapId = -1;
    bool isTextDefined = false;
};

// One class of model objects, selected by (type code, method code).
struct dmsClassInfo {
    std::string keyword;
    int32_t typeCode = 0;
    int32_t methodCode = 0;
    int32_t reserved = 1;
    uint16_t declaredParamCount = 0;
    std::unordered_map<int32_t, std::string> paramDescriptions;  // UTF-8
    std::unordered_map<int32_t, int32_t> paramKinds;
    std::unordered_map<int32_t, int32_t> paramKeys;
    std::unordered_map<int32_t, dmsCodeSet> paramFlagValues;
    std::string paramUnits;  // ';'-separated, field i belongs to parameter i
    int32_t captionId = -1;
    bool inClassMenu = false;
    bool isTextDefined = false;
    bool editsOnCreation = false;
    bool noEditWhileDesktopOpen = false;
    bool newMenuColumn = false;
    bool reservedFlag = false;
    bool auxMark = false;  // marks the classes of the auxiliary group of the class menu
};

struct dmsKeyInfo {
    std::string keyword;
    int32_t keyCode = 0;
    int32_t valueType = 0;
    int32_t elementType = 1;
    std::string unitText;
    dmsCodeSet allowedFlagValues;
    int32_t defaultFlagValue = 0;
    int32_t captionId = 4199;
};

struct dmsFlagInfo {
    std::string keyword;       // ends in ':'
    std::string symbolicName;  // alternative keyword; an empty one never matches
    int32_t flagCode = 0;
    int32_t captionId = 0;
};

struct dmsOperatorInfo {
    int32_t statementType = 0;  // 2001 set, 2002 inline
    std::string keyword;
    int32_t operatorCode = 0;
    int32_t valueType = 0;
};

// Class descriptors handed out by the collecting lookups. Each entry keeps the descriptor array it
// points into alive, so a rebuild of the dictionary never leaves such a list dangling.
using dmsClassList = std::vector<std::shared_ptr<const dmsClassInfo>>;

// Descriptors gathered while the dictionary is built; a family's list function appends to it.
using dmsClassInfoList = std::vector<std::unique_ptr<dmsClassInfo>>;
using dmsClassRegistrar = void (*)(dmsClassInfoList&);

// The slots of the gathering order. A family registers its list function for its slot; the build
// calls the slots in this order, so the class found first for a type does not depend on the order
// in which families registered.
enum class dmsClassFamily : int {
    Point,
    Vector,
    Node,
    Line,
    Function,
    SumList,
    OutputSensor,
    ScalarDll,
    SensorDll,
    Joint,
    ProgrammedJoint,
    Plane,
    Solid,
    Sweep,
    Condition,
    Force,
    ContactForce,
    Medium,
    Mip,
    MipControl,
    Group,
    Reform,
    SwitchReform,
    Command,
    Template,
    FrequencyScale,
    List,
    Road,
    Soil,
    Cosimulation,
    Check,
    Alias,
    String,
    Tensor,
    Body,
    FlexBody,
    Assembly,
    Gravity,
    Color,
    Pair,
    StiffnessMatrix,
    Misc,
    VarFreq,
    FlexLoad,
    Count
};

// Adds a family's list function to its slot (a family registers once; a repeat is ignored).
// Takes effect at the next build.
void RegisterClassFamily(dmsClassFamily slot, dmsClassRegistrar registrar);

// What the dictionary asks of model objects. The object core installs these at start-up; without
// them objects answer as absent.
struct dmsObjectHooks {
    std::function<int32_t(dmsPassport*)> typeCode;
    std::function<int32_t(dmsPassport*)> methodCode;
    std::function<dmsPassport*(dmsPassport*)> target;
    std::function<dmsPassport*(dmsPassport*, int32_t)> castTo;
    // true when the object is an object list; its elements go to the output in list order
    std::function<bool(dmsPassport*, std::vector<dmsPassport*>&)> listElements;
    std::function<std::string(dmsPassport*)> refText;
    std::function<std::string(dmsPassport*)> fullName;  // dotted from the root
    std::function<int(dmsPassport*)> paramSlotCount;
    std::function<dmsPassport*(dmsPassport*, int)> paramSlot;  // raw slot, may be null
    std::function<bool(dmsPassport*, int32_t&)> flagValue;     // true for a flag object
};

// What the dictionary asks of the frame. The frame installs these; without them there are no
// resource texts and the desktop window counts as closed.
struct dmsFrameHooks {
    std::function<std::string(int32_t)> loadResourceString;
    std::function<bool()> isDesktopOpen;
};

class dmsDictionary {
public:
    dmsDictionary();
    ~dmsDictionary();
    dmsDictionary(const dmsDictionary&) = delete;
    dmsDictionary& operator=(const dmsDictionary&) = delete;

    static dmsDictionary* Instance();
    static dmsDictionary* Prepare(bool rebuild);
    static void Destroy();
    static void SetObjectHooks(dmsObjectHooks hooks);
    static void SetFrameHooks(dmsFrameHooks hooks);
    static const dmsObjectHooks& ObjectHooks();
    static const dmsFrameHooks& FrameHooks();

    // Installation (the builder's business).
    void SetClasses(std::vector<dmsClassInfo> classes);
    void SetTypes(const dmsTypeInfo* rows, int count);
    void SetOperators(const dmsOperatorInfo* rows, int count);
    void SetKeys(const dmsKeyInfo* rows, int count);
    void SetFlags(const dmsFlagInfo* rows, int count);
    void Clear();

    int TypeCount() const { return typeCount_; }
    int ClassCount() const { return classCount_; }
    int KeyCount() const { return keyCount_; }
    int FlagCount() const { return flagCount_; }
    int OperatorCount() const { return operatorCount_; }
    const dmsTypeInfo* Types() const { return types_; }
    const dmsKeyInfo* Keys() const { return keys_; }
    const dmsFlagInfo* Flags() const { return flags_; }
    const dmsOperatorInfo* Operators() const { return operators_; }
    const dmsClassInfo* Classes() const { return classCount_ ? classes_->data() : nullptr; }

    bool relaxedCompatibility = true;
    dmsCodeSet valueLikeTypes;
    std::vector<std::string> reservedClassKeywords;

    // Type table.
    std::string GetTypeKeyword(int32_t type) const;
    int32_t FindTypeCode(const std::string& text) const;
    bool IsTypeCode(int32_t type) const;
    int32_t GetTypeDefaultMethod(int32_t type) const;
    int32_t GetTypeBitmapId(int32_t type) const;
    std::string GetTypeDisplayName(int32_t type) const;
    bool IsDefinitionType(int32_t type) const;
    bool IsParameterType(int32_t type) const;
    bool AcceptsParameterBindings(int32_t type) const;
    bool IsInlineDefinable(int32_t type) const;
    bool HasMemberTypes(int32_t type) const;
    bool AcceptsMembers(int32_t containerType, int32_t memberType, dmsPassport* object) const;
    bool IsCompanionType(int32_t type, int32_t code) const;
    bool IsSubtype(int32_t actual, int32_t required) const;
    bool IsCompatible(int32_t required, int32_t actual, dmsPassport* object) const;
    bool IsTextDefined(int32_t type, int32_t method) const;
    void CollectCompanionClasses(int32_t type, dmsClassList& list, bool suppress) const;

    // Class table.
    bool HasClass(int32_t type, int32_t method) const;
    std::string GetClassKeyword(int32_t type, int32_t method) const;
    int32_t FindClassMethod(const std::string& text, int32_t type) const;
    int32_t ResolveClassKeyword(const std::string& text, int32_t& type) const;
    bool IsUnreservedClassKeyword(int32_t type, int32_t method) const;
    // Whether the text is the keyword of a class of any of the three types (one hashed lookup).
    bool IsClassKeywordOfTypes(std::string_view text, int32_t t1, int32_t t2, int32_t t3) const;
    int GetDeclaredParamCount(int32_t type, int32_t method) const;
    int16_t GetParamCount(int32_t type, int32_t method) const;
    int32_t GetParamKind(int32_t type, int32_t method, int i) const;
    int32_t GetParamRefType(int32_t type, int32_t method, int i) const;
    int32_t GetParamKey(int32_t type, int32_t method, int i) const;
    int FindParamByKey(int32_t type, int32_t method, int32_t key) const;
    int32_t GetFlagDefault(int32_t type, int32_t method, int32_t key) const;
    bool IsParamFlagValueAllowed(int32_t type, int32_t method, int i, int32_t value) const;
    bool IsFlagValueAllowedFor(int32_t type, int32_t method, int32_t key, int32_t value) const;
    void GetParamUnit(int32_t type, int32_t method, int i, Unit& unit) const;
    std::string GetParamUnitText(int32_t type, int32_t method, int i) const;
    bool ParamHasUnit(int32_t type, int32_t method, int i) const;
    int32_t GetClassTextId(int32_t type, int32_t method) const;
    std::string GetClassCaption(int32_t type, int32_t method) const;
    std::string GetParamCaption(int32_t type, int32_t method, int i) const;
    bool EditsOnCreation(int32_t type, int32_t method) const;
    void CollectClasses(int32_t type, dmsClassList& list, bool suppress) const;
    std::string DescribeObject(dmsPassport* object) const;

    // Key table.
    int32_t FindKeyCode(const std::string& text) const;
    std::string GetKeyKeyword(int32_t key) const;
    int32_t GetKeyType(int32_t key) const;
    int32_t GetKeyElementType(int32_t key) const;
    int32_t GetKeyTextId(int32_t key) const;
    void GetKeyUnit(int32_t key, Unit& unit) const;
    std::string GetKeyUnitText(int32_t key) const;
    bool HasKeyUnit(int32_t key) const;
    bool IsFlagValueAllowed(int32_t key, int32_t value) const;

    // Flag-value table.
    std::string GetFlagKeyword(int32_t flag) const;
    int32_t FindFlagCode(const std::string& text) const;
    // A keyword may name more than one flag ("rRot:", "lRot:"); these resolve it among the values
    // the key or the flag parameter allows, so every value the writer writes reads back as itself.
    int32_t FindFlagCodeForKey(const std::string& text, int32_t key) const;
    int32_t FindFlagCodeForParam(const std::string& text, int32_t type, int32_t method, int i) const;
    int32_t GetFlagTextId(int32_t flag) const;
    int32_t GetFlagMenuTextId(int32_t flag) const;
    void GetFlagKeywordAndTextId(int32_t flag, int32_t& id, std::string& text) const;
    std::string GetFlagCaption(int32_t flag) const;

    // Operator table.
    std::string GetOperatorKeyword(int32_t operatorCode) const;
    int32_t FindOperatorCode(int32_t statementType, const std::string& text) const;
    int32_t GetOperatorValueType(int32_t statementType, int32_t operatorCode) const;

    static std::string GetUnitTextField(const std::string& text, int i);

private:
    const dmsTypeInfo* FirstType(int32_t type) const;
    const dmsClassInfo* FirstClass(int32_t type, int32_t method) const;
    const dmsKeyInfo* FirstKey(int32_t key) const;
    const dmsKeyInfo* FirstFlagKey(int32_t key) const;
    const dmsFlagInfo* FirstFlag(int32_t flag) const;
    int32_t FindFlagCodeAmong(const std::string& text, const dmsCodeSet* allowed) const;

    struct KeywordHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };

    const dmsTypeInfo* types_ = nullptr;
    const dmsOperatorInfo* operators_ = nullptr;
    std::shared_ptr<const std::vector<dmsClassInfo>> classes_;
    const dmsKeyInfo* keys_ = nullptr;
    const dmsFlagInfo* flags_ = nullptr;
    int typeCount_ = 0;
    int classCount_ = 0;
    int keyCount_ = 0;
    int flagCount_ = 0;
    int operatorCount_ = 0;
    // The type codes of the classes each keyword names, each with the method code of its first row of
    // that keyword and type, in table order; made with the class table and dropped with it; only read
    // in between, so readers on several threads need no lock.
    struct KeywordClass {
        int32_t type;
        int32_t method;
    };
    std::unordered_map<std::string, std::vector<KeywordClass>, KeywordHash, std::equal_to<>> classKeywordTypes_;
    // The first row of each type code, and the first row whose keyword or symbolic name is a text;
    // made and dropped with the type table.
    std::unordered_map<int32_t, int> typeRowByCode_;
    std::unordered_map<std::string, int, KeywordHash, std::equal_to<>> typeRowByText_;
    // The rows of the class table by type and method code, in table order; made and dropped with it.
    static std::uint64_t CodeKey(int32_t type, int32_t method)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(type)) << 32) |
               static_cast<std::uint32_t>(method);
    }
    const std::vector<int>* ClassRowsOf(int32_t type, int32_t method) const;
    std::unordered_map<std::uint64_t, std::vector<int>> classRowsByCode_;
};

// Builds the dictionary when it holds no type rows or when rebuild is set.
void BuildDictionary(bool rebuild);

// Text of a string resource of the frame (at most 255 characters); empty when there is none.
std::string LoadResourceText(int32_t id);

// The sub-model classes: "assembly", "assembly2", "geometry" and "geometryRGK".
void RegisterAssemblyClasses(dmsClassInfoList& list);

// Descriptors the build makes itself (the caller owns them).
std::unique_ptr<dmsClassInfo> MakeFlexBodyClassInfo();
std::unique_ptr<dmsClassInfo> MakeVarFreqClassInfo();
