// "Jouer un script...": the list offers the program's demonstrations, then the scripts the user
// recorded into the data folder; a script of the user's chosen with OK is the one loaded.
#include "support/DialogScript.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "framework/CButton.h"
#include "framework/CScript.h"
#include "platform/TempFolder.h"

namespace {

class ScriptChoice : public DialogScript {
public:
    std::string folder_prefix() const override { return "script-choice"; }
    void SetUp() override
    {
        DialogScript::SetUp();
        saved_data = data_dir;
        data_dir = strdup(user.path().c_str());
        // The program folder of the test, with the dialogs' resources, is the current one.
        std::filesystem::copy_file(std::string(build_data_dir()) + "/misc/CLASSES.RES", folder + "/MISC/CLASSES.RES");
        ASSERT_TRUE(platform::set_current_directory(folder));
    }
    void TearDown() override
    {
        std::free(data_dir);
        data_dir = saved_data;
        DialogScript::TearDown();
    }
    // A script of one menu command written at `path`.
    static void write_script(const std::string& path)
    {
        CScript s;
        s.record_event(ScriptMenu, 101);
        ASSERT_EQ(s.save(path.c_str()), 1) << path;
    }
    TempFolder user;
    char* saved_data = nullptr;
};

}  // namespace

TEST_F(ScriptChoice, TheUsersRecordedScriptsAreListedAfterTheDemonstrations)
{
    std::filesystem::create_directories(folder + "/MISC/DEMOS");
    write_script(folder + "/MISC/DEMOS/Visite.DEM");
    write_script(user / "Mon essai.DEM");
    CScript s;
    short loaded = -1;
    std::vector<std::string> listed;
    run(
        {{[&] {
            CList* list = top_dialog()->list(1);
            ASSERT_NE(list, nullptr);
            for (short i = 1; i <= list->total(); i++) {
                CString name;
                list->get_item(i, &name);
                listed.push_back(name.get());
            }
            list->set_cur(2);
            click(top_dialog()->find_child(2));  // OK
        }}},
        [this] { return top_dialog() != nullptr; }, [&] { loaded = s.open_user(); });
    EXPECT_EQ(listed, (std::vector<std::string>{"Visite", "Mon essai"}));
    EXPECT_EQ(loaded, 1);
    EXPECT_NE(std::string(s.filename.get()).find(user.path()), std::string::npos) << s.filename.get();
    EXPECT_GE(s.events.total(), 1) << "the script was read";
}
