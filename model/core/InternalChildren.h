// Objects an owner makes for itself while it updates (a running mean, the elements of a selection list): they
// are its internal children and are listed in the store next to it.
#pragma once

class dmsPassport;

// Makes `made` an internal child of `owner` (taken over; last among its children when `append`, else first)
// and lists it in the current store just before the owner, or last while the owner is not listed yet.
void AdoptInternalChild(dmsPassport& owner, dmsPassport* made, bool append);
