// The help pages that come with the program: every help reference of the program (the help
// command's index, each dialog's topic, the score editor's window, the palettes' picture and
// drawing editors) opens a page of the program's folder that holds the reference's anchor, and
// the pages link only to pages and pictures that are there.
#include "ShellFixture.h"

#include "editor/Editeur.h"
#include "framework/BitmapEditor.h"
#include "framework/Dial_res.h"
#include "framework/VectorEditor.h"

#include <set>

namespace {

struct HelpReference {
    std::string what;
    int32_t reference;
};

std::vector<HelpReference> program_help_references()
{
    std::vector<HelpReference> references = {
        {"the help command", kDefaultHelpReference},
        {"the score editor", kEditorHelpReference},
        {"the pixel editor", kPixelEditorHelpReference},
        {"the drawing editor", kDrawingEditorHelpReference},
    };
    for (const HelpTopic& t : dialog_help_topics())
        references.push_back({"dialog " + std::to_string(t.dialog), t.page * 65536 + t.anchor});
    return references;
}

// The files that a page's links and pictures name ("href" and "src", without their anchors).
std::vector<std::string> linked_files(const std::string& page)
{
    std::vector<std::string> files;
    for (const char* attribute : {" href=\"", " src=\""})
        for (size_t at = page.find(attribute); at != std::string::npos; at = page.find(attribute, at + 1)) {
            const size_t from = at + std::strlen(attribute);
            const std::string target = page.substr(from, page.find('"', from) - from);
            if (!target.empty() && target[0] != '#') files.push_back(target.substr(0, target.find('#')));
        }
    return files;
}

class HelpPages : public ShellFixture {
protected:
    void TearDown() override
    {
        set_help_viewer(nullptr);
        ShellFixture::TearDown();
    }
    // The program's help folder, as the program names it.
    std::string help_folder()
    {
        read_help_language();
        std::string folder;
        EXPECT_TRUE(platform::resolve_path(program + "\\Misc\\Help" + application->language_code.get(), &folder));
        return folder;
    }
};

TEST_F(HelpPages, EveryReferenceOpensAShippedPageAtItsAnchor)
{
    read_help_language();
    std::vector<std::string> opened;
    set_help_viewer([&](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    for (const HelpReference& r : program_help_references()) {
        SCOPED_TRACE(r.what);
        opened.clear();
        application->help(r.reference);
        ASSERT_EQ(opened.size(), 1u);
        const std::string& address = opened[0];
        const size_t hash = address.find('#');
        std::string file;
        ASSERT_TRUE(platform::resolve_path(address.substr(0, hash), &file)) << address;
        const std::string page = bytes(file);
        ASSERT_NE(page.find("</html>"), std::string::npos) << "no page " << file;
        const short anchor = (short)(r.reference & 0xFFFF);
        ASSERT_EQ(hash != std::string::npos, anchor != 0) << address;
        if (anchor) {
            const std::string id = "id=\"" + address.substr(hash + 1) + "\"";
            EXPECT_NE(page.find(id), std::string::npos) << file << " has no " << id;
        }
    }
    EXPECT_TRUE(boxes.empty()) << "the help says nothing is missing";
}

TEST_F(HelpPages, ThePagesLinkOnlyToFilesBesideThem)
{
    const std::string folder = help_folder();
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".HTM") continue;
        pages++;
        const std::string page = bytes(entry.path().string());
        for (const std::string& file : linked_files(page))
            EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + file))
                << entry.path().filename() << " links to " << file;
    }
    // The index and a page for every page number the program refers to.
    std::set<int32_t> numbers;
    for (const HelpReference& r : program_help_references()) numbers.insert(r.reference >> 16);
    EXPECT_GE(pages, (int)numbers.size());
    const std::string index = bytes(folder + "/001.HTM");
    for (int32_t n : numbers) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d.HTM", (int)n);
        if (n != 1) {
            EXPECT_NE(index.find(std::string("href=\"") + name), std::string::npos) << "the index links " << name;
        }
    }
}

}  // namespace
