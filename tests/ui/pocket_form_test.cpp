// The form window on a Pocket PC: keys come through the modal loop as key-and-character
// messages, activation activates the form's container.
#include <gtest/gtest.h>

#include "platform/device.h"
#include "platform/virtual_keys.h"
#include "runtime/device_queries.h"
#include "tests/ui/skin_form_fixture.h"
#include "tests/ui/ui_test_support.h"

namespace ui_test {
namespace {

using Events = std::vector<std::wstring>;

class TextProbe : public TestControl {
public:
    TextProbe(Container* c, Events* journal) : TestControl(c, L"probe"), journal_(journal) {}
    bool on_text(const std::wstring& text) override {
        journal_->push_back(L"text " + text);
        return text == L"x";
    }
    bool on_key_down(skinner::KeyCode key) override {
        journal_->push_back(L"key " + std::to_wstring(key));
        if (key == skinner::KEY_ESCAPE)
            get_form()->close();
        return true;
    }

private:
    Events* journal_;
};

class PocketFormTest : public SkinFormTest {
protected:
    static void SetUpTestSuite() {
        SkinFormTest::SetUpTestSuite();
        // Before anything asks what the device is: the answer is kept.
        platform::set_device_profile(*platform::parse_device_profile("pocketpc-240x320"));
    }
};

TEST_F(PocketFormTest, ATypedKeyIsOfferedAsTextFirstAndAsAKeyWhenTheTextIsRefused) {
    ASSERT_FALSE(os::static_capability_is_smartphone());
    UiTestForm form(&menus, &skin);
    Events journal;
    TextProbe probe(&form, &journal);
    form.set_focus(&probe);
    const platform::WindowId w = window_of(form);
    const uint32_t keys[] = {'A', 'X', platform::VK_LEFT, platform::VK_ESCAPE};
    for (uint32_t vk : keys) {
        platform::post_message(w, platform::WM_KEYDOWN, vk);
        platform::post_message(w, platform::WM_KEYUP, vk);
    }
    form.do_modal();
    const Events expected{L"text a", L"key 20",  // refused text: the key follows
                          L"text x",             // taken as text: no key
                          L"key 4",              // no character at all
                          L"key 8"};
    EXPECT_EQ(journal, expected);
}

// Characters typed without a key (an input panel, another program): the ones whose codes are
// also arrow, page or function keys are text, never those keys.
TEST_F(PocketFormTest, ATypedCharacterNoControlTakesIsDroppedNotPressedAsAKey) {
    UiTestForm form(&menus, &skin);
    Events journal;
    TextProbe probe(&form, &journal);
    form.set_focus(&probe);
    const platform::WindowId w = window_of(form);
    const wchar_t typed[] = {L'(', L'&', L'%', L'\'', L'!', L'$', L's', L'x', L'\b'};
    for (wchar_t c : typed)
        platform::post_message(w, platform::WM_CHAR, static_cast<uintptr_t>(c));
    platform::post_message(w, platform::WM_KEYDOWN, platform::VK_ESCAPE);
    form.do_modal();
    const Events expected{L"text (", L"text &", L"text %", L"text '",
                          L"text !", L"text $", L"text s", L"text x",
                          L"key 11",  // a control character keeps its key: Backspace
                          L"key 8"};
    EXPECT_EQ(journal, expected);
}

TEST_F(PocketFormTest, KeyMessagesOutsideTheLoopAreNotKeysOfTheForm) {
    UiTestForm form(&menus, &skin);
    Events journal;
    TextProbe probe(&form, &journal);
    form.set_focus(&probe);
    key(form, platform::VK_LEFT);
    send(form, platform::WM_CHAR, 'q');
    EXPECT_TRUE(journal.empty());
}

TEST_F(PocketFormTest, ActivationActivatesTheContainer) {
    UiTestForm form(&menus, &skin);
    send(form, platform::WM_ACTIVATE, platform::WA_ACTIVE);
    EXPECT_TRUE(form.is_active());
    ASSERT_NE(form.get_focused(), nullptr);
    EXPECT_EQ(form.get_focused()->get_id(), L"btnOne");
    EXPECT_EQ(pixel(form, {14, 14}), kNormalFocus);
    send(form, platform::WM_ACTIVATE, platform::WA_INACTIVE);
    EXPECT_FALSE(form.is_active());
    EXPECT_EQ(pixel(form, {14, 14}), kNormal);
}

}  // namespace
}  // namespace ui_test
