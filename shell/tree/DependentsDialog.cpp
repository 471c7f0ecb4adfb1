#include "shell/tree/DependentsDialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>

#include <algorithm>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "shell/platform/QtBridge.h"
#include "shell/tree/ObjectImages.h"
#include "shell/tree/ReferenceTree.h"
#include "shell/vdShell_0E.h"

namespace vdtree {
namespace {

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

// Every object under the object, depth first.
void collectDescendants(const dmsPassport* object, std::vector<dmsPassport*>& out)
{
    for (dmsPassport* child : object->GetChildren())
        if (child) {
            out.push_back(child);
            collectDescendants(child, out);
        }
}

}  // namespace

DependentsDialog::DependentsDialog(dmsPassport* object, const std::vector<dmsPassport*>& dependents, QWidget* parent)
    : QDialog(parent), object_(object)
{
    setObjectName(QStringLiteral("DELETEDEPENDENT"));
    setWindowTitle(QStringLiteral("Удаление зависимых объектов <%1>").arg(qt(FullDottedName(object))));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("DependentsList"));
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &DependentsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DependentsDialog::reject);
    ObjectImages& images = ObjectImages::instance();
    images.Create();
    const auto later = [&dependents](std::size_t i, const dmsPassport* d) {
        return std::find(dependents.begin() + static_cast<std::ptrdiff_t>(i) + 1, dependents.end(), d) !=
               dependents.end();
    };
    const auto inList = [&dependents](const dmsPassport* d) {
        return d && std::find(dependents.begin(), dependents.end(), d) != dependents.end();
    };
    const auto add = [this, &images](dmsPassport* d) {
        auto* item = new QListWidgetItem(images.Icon(images.ObjectImageIndex(d)), qt(FullDottedName(d)), list_);
        item->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(d)));
    };
    for (std::size_t i = 0; i < dependents.size(); ++i) {
        dmsPassport* d = dependents[i];
        const bool reference = d->TypeCode() == typecode::REF_TO_ELEM;
        // A named object the user knows, or an element reference: listed at its last place.
        if ((!d->IsUnnamed() && !d->IsInternal()) || reference) {
            if (!later(i, d))
                add(d);
            continue;
        }
        // A part of a listed object goes with it unseen.
        if (inList(d->GetOwner()))
            continue;
        if (d->IsInternal() && !d->IsUnnamed()) {
            if (!later(i, d)) {
                add(d);
                holdsInternal_ = true;
            }
            continue;
        }
        // An included model part: it and the named objects it brought go together.
        if (auto* inclusion = dynamic_cast<InlineAssembly*>(d)) {
            add(d);
            std::vector<dmsPassport*> members(inclusion->Members().begin(), inclusion->Members().end());
            if (dmsObjectStore* store = dmsObjectStore::Current())
                store->objectList.Renumber();
            std::sort(members.begin(), members.end(),
                      [](const dmsPassport* a, const dmsPassport* b) { return a->ListOrdinal() < b->ListOrdinal(); });
            std::vector<dmsPassport*> under;
            for (dmsPassport* member : members) {
                under.push_back(member);
                collectDescendants(member, under);
            }
            for (dmsPassport* u : under)
                if (u != d && !u->IsUnnamed() && (!u->IsInternal() || u->TypeCode() == typecode::REF_TO_ELEM) &&
                    !later(i, u))
                    add(u);
        }
    }
}

void DependentsDialog::accept()
{
    if (holdsInternal_) {
        std::string text;
        if (const vdShell_0E* shell = vdShell_0E::Instance())
            shell->LoadMessage(361, text, FullDottedName(object_));
        QMessageBox box(QMessageBox::Warning, QString(), qt(text), QMessageBox::Ok, this);
        vdwin::runModal(box);
        return;
    }
    QDialog::accept();
}

bool RunDependentsDialog(dmsPassport* object, QWidget* owner)
{
    const std::vector<dmsPassport*> dependents = OutsideUsers(object);
    for (dmsPassport* d : dependents)
        if (d->IsAssemblyParameter() && (d->Partner() == object || std::find(dependents.begin(), dependents.end(),
                                                                             d->Partner()) != dependents.end())) {
            logErrorArgs2(5, 66, FullDottedName(object), FullDottedName(d));
            showMessageBox(0, owner);
            flushMessages();
            return false;
        }
    DependentsDialog dialog(object, dependents, owner);
    // Nothing to show: the object goes at once.
    if (dialog.list()->count() == 0)
        return true;
    return vdwin::runModal(dialog) == QDialog::Accepted;
}

}  // namespace vdtree
