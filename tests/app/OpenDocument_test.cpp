// The shell's open document: each name the modules use reaches its own field of the one object,
// and the object starts and resets as a document that is not open.
#include "app/OpenDocument.h"

#include <gtest/gtest.h>

namespace {

TEST(OpenDocument, EachNameIsItsOwnFieldOfTheObject)
{
    struct Case {
        const char* name;
        short& by_name;
        short OpenDocument::*field;
    } cases[] = {
        {"variation", variation, &OpenDocument::variation},
        {"composition", composition, &OpenDocument::composition},
        {"from_midi", from_midi, &OpenDocument::from_midi},
        {"named", named, &OpenDocument::named},
        {"modification", modification, &OpenDocument::modification},
        {"tools_active", tools_active, &OpenDocument::tools_active},
        {"compo_active", compo_active, &OpenDocument::compo_active},
        {"to_be_transfered", to_be_transfered, &OpenDocument::to_be_transfered},
    };
    shell_document = OpenDocument{};
    short value = 1;
    for (const Case& c : cases) c.by_name = value++;
    value = 1;
    for (const Case& c : cases) EXPECT_EQ(shell_document.*c.field, value++) << c.name;

    canevas = true;
    EXPECT_TRUE(shell_document.canevas);
    Editeur* some_view = reinterpret_cast<Editeur*>(&value);
    view = some_view;
    EXPECT_EQ(shell_document.view, some_view);

    shell_document = OpenDocument{};
    for (const Case& c : cases) EXPECT_EQ(c.by_name, 0) << c.name;
    EXPECT_FALSE(canevas);
    EXPECT_EQ(view, nullptr);
}

}  // namespace
