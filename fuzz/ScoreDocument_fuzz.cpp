// Score documents: the input is read as a document file; what is read must hold together well
// enough to be saved, and the saved file must be read again without a refusal.
#include "FuzzInput.h"

#include "score/Document.h"
#include "score/DocumentReader.h"
#include "score/DocumentWriter.h"
#include "score/MusicGlobals.h"

namespace {

Document* load(const std::string& path, DocumentRefusal* why)
{
    Document* d = creer_document(path.c_str(), "fuzz.bcc");
    if (ouvrir_document_texte(d, why)) return d;
    if (doc == d) doc = nullptr;
    destroy_document(d);
    return nullptr;
}

void close(Document* d)
{
    if (doc == d) doc = nullptr;
    destroy_document(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::start_headless_program();
    DocumentRefusal why;
    Document* d = load(fuzz::write_input("input.bcc", data, size), &why);
    if (!d) return 0;
    const std::string saved = fuzz::path_of("saved.bcc");
    d->path->set(saved.c_str());
    const short written = save_document(d);
    close(d);
    if (!written) std::abort();  // what was read could not be written
    Document* again = load(saved, &why);
    if (!again) std::abort();  // the program's own file refused
    close(again);
    return 0;
}
