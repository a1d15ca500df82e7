#pragma once
// The shell with "Au clair de la lune" from the original library open in the play-along view,
// its play-along task registered and stopped, so that a test runs the periods itself. The
// parameters are the defaults before and after.

#include "ShellFixture.h"

#include "app/Parametres.h"
#include "app/ViewBrindlecot.h"

#include <cstdlib>
#include <string>

class TuneInPlayAlong : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure()) return;
        init_param();
        const std::string path =
            std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xE8que d'origine/Au clair de la lune.bcc";
        ASSERT_EQ(load_document(path.c_str(), DocumentShown::PlayAlong), 1);
        v = play_along_view();
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(v->player_registered) << "the play-along task runs while the document is open";
        v->stop_player();
    }
    void TearDown() override
    {
        init_param();
        ShellFixture::TearDown();
    }
    Brindlecot* v = nullptr;
};
