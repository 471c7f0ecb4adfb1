// The template family of the model language (type BASE_TEMPLATE): tire, soil and contact templates
// and the finite-element model of a flexible body. The descriptors, the template bases and the
// creator live here; the template classes fill the creator's table of constructors at start-up, and
// until a class is there its descriptor is known and nothing is made.
#pragma once

#include <cstdint>

#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"

// The base of every template class; it adds nothing to the passport.
class dmsTemplate : public dmsPassport {
public:
    using dmsPassport::dmsPassport;
};

// A reference to a template (method REFERENCE), with no data of its own.
class dmsReferenceTemplate : public dmsTemplate {
public:
    dmsReferenceTemplate();
};

// Appends the 23 template descriptors in registration order.
void RegisterTemplateClasses(dmsClassInfoList& list);
// Puts the list at its place in the dictionary's gathering order; takes effect at the next build.
void RegisterTemplateVocabulary();

using TemplateConstructor = dmsPassport* (*)();
// Fills the constructor of a template class; false when the family has no such method. A null
// constructor empties the slot again.
bool SetTemplateConstructor(int32_t method, TemplateConstructor make);

// A dmsReferenceTemplate for REFERENCE, the template of a method code whose class is built in, null
// otherwise.
dmsPassport* CreateTemplate(int32_t method);
