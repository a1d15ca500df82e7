// The pages of a score are a function of the score and its page setup: laying them out again
// gives the same lines and pages, whatever the linear view drew in between.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EditorFixture.h"
#include "layout/EngravingScore.h"
#include "layout/PageLayout.h"

namespace {

// The measures of every line, page by page, a 0 closing each page.
std::vector<short> lines_and_pages(Document* d)
{
    std::vector<short> layout;
    for (short p = 1; p <= d->tot_pag; p++) {
        for (short k = 1; k <= d->pag[p]->tot_sys; k++) {
            Systeme* sys = d->sys[d->pag[p]->sys[k]];
            layout.push_back(d->por[sys->por[1]]->tot_mes);
        }
        layout.push_back(0);
    }
    return layout;
}

class PagesOfTheScore : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        engraved = new EngravingScore(&measuring, kColumns);
        d = engraved->d;
        score.reset(engraved);
    }
    // The fixture's score is held as its base, which cannot delete this one.
    void TearDown() override
    {
        if (editor) editor->destroy(1);
        editor = nullptr;
        (void)score.release();
        delete engraved;
        EditorFixture::TearDown();
    }
    static constexpr short kColumns = 120;
    CUserPanel measuring{nullptr};
    EngravingScore* engraved = nullptr;
    Document* d = nullptr;
};

}  // namespace

TEST_F(PagesOfTheScore, AreTheSameLaidOutAgain)
{
    const std::vector<short> first = lines_and_pages(d);
    ASSERT_GT(d->tot_pag, 3);
    mise_en_page(1.0f, 1.0f, &measuring);
    EXPECT_EQ(lines_and_pages(d), first);
    mise_en_page(1.0f, 1.0f, &measuring);
    EXPECT_EQ(lines_and_pages(d), first);
}

// The line view fits the columns it shows to its own line, each starting a line of its own as
// it is scrolled to; the pages laid out afterwards are those laid out before.
TEST_F(PagesOfTheScore, DoNotDependOnWhatTheLineViewDrew)
{
    mise_en_page(1.0f, 1.0f, &measuring);
    const std::vector<short> before = lines_and_pages(d);
    ASSERT_GT(d->tot_pag, 3);
    open(800, 600);
    d->cur_pag = 0;
    for (short column : {1, 5, 18, 37, 52, 66, 83, 101}) {
        d->cur_mes = column;
        editor->calculer_page_0();
    }
    mise_en_page(1.0f, 1.0f, &measuring);
    EXPECT_EQ(lines_and_pages(d), before);
}
