#include "mechanics/checks/ProjectChecks.h"

#include <charconv>
#include <memory>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsBoolObj.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

constexpr int kObjectChanged = 6038;

// The slot of the class's key parameter, or -1.
int KeySlot(const dmsPassport& object, int key)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary)
        return -1;
    const int index = dictionary->FindParamByKey(object.TypeCode(), object.MethodCode(), key);
    return index >= 0 && index < object.SlotCount() ? index : -1;
}

dmsPassport* KeyParam(const dmsPassport& object, int key)
{
    const int slot = KeySlot(object, key);
    return slot < 0 ? nullptr : object.GetParam(slot);
}

// A name character: a Latin letter, "$", "_" or a Cyrillic letter (UTF-8 lead bytes of the Cyrillic block
// are taken with their continuation byte); digits after the first character.
std::size_t NameLength(const std::string& text, std::size_t start)
{
    std::size_t i = start;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
        if (letter || (i > start && c >= '0' && c <= '9')) {
            ++i;
            continue;
        }
        // Cyrillic letters (and "Ё", "ё") are two bytes: 0xD0 or 0xD1 then a continuation byte.
        if ((c == 0xD0 || c == 0xD1) && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        break;
    }
    return i - start;
}

std::string Shortest(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void AddCheckClasses(dmsClassInfoList& list)
{
    for (const bool research : {false, true}) {
        auto c = std::make_unique<dmsClassInfo>();
        c->keyword = research ? "onResearch" : "onEdit";
        c->typeCode = dmsType::CHECK_PRJ;
        c->methodCode = research ? dmsMethod::CHECK_ON_RESEARCH : dmsMethod::CHECK_ON_EDIT;
        c->captionId = research ? 11530 : 11528;
        c->declaredParamCount = 1;
        c->paramKinds[0] = dmsType::STRING;
        c->paramDescriptions[0] = "Логическое условие";
        c->paramKeys[1] = dmsKey::keyInfoMessage;
        c->paramDescriptions[1] = "Дополнительное сообщение, выдаваемое в Окно сообщений";
        c->paramKeys[2] = dmsKey::keyCheckResult;
        c->paramDescriptions[2] = "Результат проверки";
        if (research) {
            c->paramKeys[3] = dmsKey::keyCheckLevel;
            c->paramDescriptions[3] = "Уровень важности проверки";
        }
        list.push_back(std::move(c));
    }
}

dmsPassport* MakeCheck(int /*type*/, int method)
{
    switch (method) {
    case dmsMethod::CHECK_ON_EDIT: return new dmsCheckOnEdit();
    case dmsMethod::CHECK_ON_RESEARCH: return new dmsCheckOnResearch();
    default: return nullptr;
    }
}

}  // namespace

// ---- the base ----

dmsCheckBase::dmsCheckBase(int methodCode, int paramCount)
    : dmsPassport(dmsType::CHECK_PRJ, methodCode, paramCount, std::nullopt, nullptr)
{
}

bool dmsCheckBase::Refused()
{
    if (condition_ && !condition_->IsListed()) {
        delete condition_;
        delete conditionText_;
        condition_ = nullptr;
        conditionText_ = nullptr;
    }
    return false;
}

void dmsCheckBase::ListCondition()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !condition_ || condition_->IsListed())
        return;
    if (IsListed()) {
        store->objectList.InsertBefore(this, conditionText_);
        store->objectList.InsertBefore(this, condition_);
    } else {
        store->objectList.Insert(conditionText_);
        store->objectList.Insert(condition_);
    }
}

bool dmsCheckBase::VerifyCommon()
{
    dmsPassport* message = KeyParam(*this, dmsKey::keyInfoMessage);
    if (message && message->IsInternal() && message->IsUnnamed())
        message = nullptr;
    importance_ = dmsFlag::flagCheckRes_error;
    if (auto* flag = dynamic_cast<dmsFlagHolder*>(KeyParam(*this, dmsKey::keyCheckResult)))
        importance_ = flag->FlagValue();
    if (message) {
        const auto* text = dynamic_cast<const dmsString*>(message->GetResolvedTarget());
        if (!text)
            return false;
        message_ = text->Text();
    } else {
        message_.clear();
    }
    std::string probe = message_;
    if (!ExpandMessage(probe, false))
        return false;

    if (!condition_) {
        conditionText_ = new dmsStringDef();
        conditionText_->MarkInternal();
        condition_ = new dmsBoolObj();
        condition_->MarkInternal();
        condition_->SetParam(0, conditionText_);
    }
    condition_->SetOwner(GetOwner());
    // The condition's own sensor is listed just before the check.
    dmsObjectStore* store = dmsObjectStore::Current();
    dmsPassport* savedAnchor = store ? store->objectList.InsertionAnchor() : nullptr;
    if (store && IsListed())
        store->objectList.SetInsertionAnchor(this);
    bool ok = conditionText_->SetText(StringTextOf(GetParamRaw(0)));
    ok = ok && condition_->Update();
    if (store)
        store->objectList.SetInsertionAnchor(savedAnchor);
    if (!ok) {
        logErrorArg(43, 4, FullDottedName(this));
        return Refused();
    }
    return true;
}

bool dmsCheckBase::ExpandMessage(std::string& text, bool substitute)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '#') {
            out += text[i++];
            continue;
        }
        const std::size_t length = NameLength(text, i + 1);
        if (length == 0) {
            // "#" and the character after it are dropped (a whole character when it is a multi-byte one).
            i += 1;
            if (i < text.size()) {
                ++i;
                while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
                    ++i;
            }
            continue;
        }
        const std::string name = text.substr(i + 1, length);
        i += 1 + length;
        dmsPassport* model = GetAssembly(true);
        dmsPassport* found = model ? model->FindChild(name) : nullptr;
        if (!found) {
            logErrorArgs2(43, 2, FullDottedName(this), name);
            return false;
        }
        dmsBaseVariable* variable = AsVariable(found);
        if (!variable) {
            logErrorArgs2(43, 3, FullDottedName(this), name);
            return false;
        }
        if (substitute) {
            double value = 0.0;
            if (!variable->CurrentValue(value))
                return false;
            std::string unit;
            formatUnit(variable->VariableUnit(), unit);
            out += Shortest(value);
            out += unit;
        }
    }
    if (substitute)
        text = out;
    return true;
}

void dmsCheckBase::ReportFailure()
{
    std::string m = message_;
    if (!ExpandMessage(m, true))
        m.clear();
    const char* prefix = importance_ == dmsFlag::flagCheckRes_info    ? "I:"
                         : importance_ == dmsFlag::flagCheckRes_warn  ? "W:"
                         : importance_ == dmsFlag::flagCheckRes_error ? "E:"
                                                                      : "";
    const std::string condition = condition_ ? condition_->ConditionText() : std::string();
    logError(43, m.empty() ? 1 : 0);
    addMessageArg(prefix);
    addMessageArg(FullDottedName(this));
    addMessageArg(condition);
    if (!m.empty())
        addMessageArg(m);
    if (importance_ == dmsFlag::flagCheckRes_error && IsModelFixedOrRunning())
        Frame().Broadcast(kObjectChanged, 0, this);
}

// ---- onEdit ----

dmsCheckOnEdit::dmsCheckOnEdit() : dmsCheckBase(dmsMethod::CHECK_ON_EDIT, 3) {}

bool dmsCheckOnEdit::Verify()
{
    if (!VerifyCommon())
        return false;
    if (!condition_)
        return true;
    bool holds = false;
    if (!condition_->Value(holds) || !holds) {
        ReportFailure();
        if (importance_ == dmsFlag::flagCheckRes_error)
            return Refused();
    }
    ListCondition();
    return true;
}

// ---- onResearch ----

dmsCheckOnResearch::dmsCheckOnResearch() : dmsCheckBase(dmsMethod::CHECK_ON_RESEARCH, 4) {}

bool dmsCheckOnResearch::Verify()
{
    if (!VerifyCommon())
        return false;
    // A check without a level has level 0.
    double level = 0.0;
    if (dmsPassport* parameter = KeyParam(*this, dmsKey::keyCheckLevel)) {
        dmsBaseVariable* value = AsVariable(parameter);
        if (!value || !value->VariableUnit().isDimensionless() || !value->CurrentValue(level) || level < -1e-8) {
            logErrorArg(43, 5, FullDottedName(this));
            return Refused();
        }
    }
    level_ = static_cast<int>(level);
    const dmsObjectStore* store = dmsObjectStore::Current();
    const assembly* root = store ? store->Root() : nullptr;
    const assembly* model = GetAssembly(true);
    const auto modelLevel = static_cast<std::uint16_t>(model ? model->checkLevel : -1);
    if (root && root->disableCheck)
        enabled = false;
    else
        enabled = static_cast<std::uint16_t>(level_) <= modelLevel;
    ListCondition();
    return true;
}

void dmsCheckOnResearch::StepNotification(bool beforeOutput)
{
    if (beforeOutput || !condition_)
        return;
    bool holds = false;
    if (condition_->Value(holds) && holds)
        return;
    ReportFailure();
    flushMessages();
}

void InstallProjectChecks()
{
    RegisterClassFamily(dmsClassFamily::Check, &AddCheckClasses);
    RegisterObjectCreator(dmsType::CHECK_PRJ, &MakeCheck);
}
