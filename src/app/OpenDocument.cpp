/*
 * Holds the shell's single open-document object and binds the modules' familiar global names to
 * its fields as references, so a write through either is seen by both; set_document_kind changes
 * three fields together and leaves the rest alone.
 */
#include "app/OpenDocument.h"

OpenDocument shell_document;

Editeur*& view = shell_document.view;
short& variation = shell_document.variation;
short& composition = shell_document.composition;
short& from_midi = shell_document.from_midi;
short& named = shell_document.named;
short& modification = shell_document.modification;
short& tools_active = shell_document.tools_active;
short& compo_active = shell_document.compo_active;
bool& canevas = shell_document.canevas;
short& to_be_transfered = shell_document.to_be_transfered;

void set_document_kind(const DocumentKind& kind)
{
    variation = kind.variation;
    composition = kind.composition;
    named = kind.named;
}
