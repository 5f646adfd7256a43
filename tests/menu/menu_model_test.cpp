// The menu model without forms: grouping items onto the soft keys, popups and dispatch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "menu/menu_manager.h"
#include "menu/popup_builder.h"
#include "runtime/fatal_error.h"

namespace skinner {
namespace {

using platform::shell::PopupMenu;

// Plays the form's side of the menu. Commands are kept in arrival order, and on_menu_init adds the
// prepared submenu_entries to the record it is given, so a test must fill submenu_entries before
// it asks the manager for a soft key.
class RecordingListener : public Listener {
public:
    virtual ~RecordingListener() = default;
    void on_command(const std::wstring& command) override { commands.push_back(command); }
    void on_menu_init(MenuItemInfo& info) override {
        for (const auto& e : submenu_entries)
            info.children.add(e);
    }
    std::vector<std::wstring> commands;
    std::vector<MenuItemInfo> submenu_entries;
};

// Each item owns its listener and hands out its address, so comparing a listener pointer shows
// which item a menu entry came from. The item must therefore outlive any record through which its
// listener is called.
class FakeItem : public MenuManager::Item {
public:
    FakeItem(std::wstring id, std::wstring placement, int32_t order = 0, bool submenu = false)
        : id_(std::move(id)), placement_(std::move(placement)), order_(order), submenu_(submenu) {}
    // Fills in the item's own data but leaves children alone; submenu entries come from the
    // listener's on_menu_init.
    void describe(MenuItemInfo& info) override {
        info.id = id_;
        info.text = L"text of " + id_;
        info.enabled = enabled;
        info.listener = &listener;
    }
    bool is_submenu() override { return submenu_; }
    std::wstring get_placement() override { return placement_; }
    int32_t get_order() override { return order_; }

    RecordingListener listener;
    bool enabled = true;

private:
    std::wstring id_;
    std::wstring placement_;
    int32_t order_;
    bool submenu_;
};

// Puts both arguments into the result, so an expected text such as "[menuSoftButtonOk|Action]"
// checks the key and the fallback at once.
std::wstring translate_marked(const std::wstring& key, const std::wstring& def) {
    return L"[" + key + L"|" + def + L"]";
}

// Looks at direct children only, in list order; a nested submenu needs its own call.
std::vector<std::wstring> child_ids(const MenuItemInfo& info) {
    std::vector<std::wstring> ids;
    for (const auto& c : info.children)
        ids.push_back(c.id);
    return ids;
}

// Sets no listener, which lets a test see whether building the key supplies one.
MenuItemInfo entry(const std::wstring& id) {
    return MenuItemInfo(id, L"text of " + id);
}

// Tests declare the fixture before their items. Locals are destroyed in reverse order, so the
// items go first, while the manager still exists.
struct Fixture {
    MenuManager manager{nullptr};
    void add(FakeItem& item) { manager.add(&item); }
};

TEST(VBCollection, SeparatorMarksTheLastEntryAndNothingWhenEmpty) {
    VBCollection<MenuItemInfo> list;
    list.add_separator();
    EXPECT_TRUE(list.empty());
    list.add(entry(L"a"));
    list.add(entry(L"b"));
    // The separator is a flag on the last entry, not an element of its own, so b stays at index 1
    // and carries it.
    list.add_separator();
    EXPECT_FALSE(list[0].separator_after);
    EXPECT_TRUE(list[1].separator_after);
}

TEST(VBCollectionDeathTest, IndexOutsideTheListIsFatal) {
    VBCollection<MenuItemInfo> list;
    list.add(entry(L"a"));
    // The statement runs in a child process, so the fatal exit does not end the test program. Both
    // the exit status and the message on stderr must match.
    EXPECT_EXIT((void)list[1], testing::ExitedWithCode(os::kFatalExitStatus), "pos is invalid");
}

TEST(MenuManager, KeepsItemsSortedByOrderWithoutDuplicates) {
    Fixture f;
    FakeItem late(L"late", L"", 5), early(L"early", L"", 1), same(L"same", L"", 5);
    f.add(late);
    f.add(early);
    f.add(same);
    // A second add of a listed item changes nothing: the size stays 3 and late does not move
    // behind same.
    f.add(late);
    ASSERT_EQ(f.manager.items().size(), 3u);
    EXPECT_EQ(f.manager.items()[0], &early);
    EXPECT_EQ(f.manager.items()[1], &late);  // equal keys keep their arrival order
    EXPECT_EQ(f.manager.items()[2], &same);
    f.manager.remove(&late);
    // Removing an item that is no longer listed has no effect, so 3 items become 2, not 1.
    f.manager.remove(&late);
    EXPECT_EQ(f.manager.items().size(), 2u);
}

// A play/stop button hidden and shown again must not jump behind a later item of equal order.
TEST(MenuManager, AnItemShownAgainKeepsItsPlaceAmongEqualKeys) {
    Fixture f;
    FakeItem play(L"play", L"", 1), menu(L"menu", L"", 1), last(L"last", L"", 2);
    f.add(play);
    f.add(menu);
    f.add(last);
    // play and menu share order 1, so inserting a returning item after its equals would give menu,
    // play, last. Each item takes a turn, and each pass expects the full original order back.
    for (FakeItem* again : {&play, &menu, &last}) {
        MenuItemInfo described;
        again->describe(described);
        SCOPED_TRACE(described.id);
        f.manager.remove(again);
        f.add(*again);
        const std::vector<MenuManager::Item*> expected{&play, &menu, &last};
        EXPECT_EQ(f.manager.items(), expected);
    }
}

TEST(MenuManager, ItemsLeaveTheListWhenDestroyedAndOutliveTheirManager) {
    // Held by pointer so that the test can destroy the manager while an item is still alive.
    auto manager = std::make_unique<MenuManager>(nullptr);
    {
        // Destroyed at the end of this inner block without a call to remove(), so the item's own
        // destruction has to take it off the list.
        FakeItem gone(L"gone", L"");
        manager->add(&gone);
        EXPECT_EQ(gone.get_menu_manager(), manager.get());
    }
    EXPECT_TRUE(manager->items().empty());
    auto late = std::make_unique<FakeItem>(L"late", L"");
    manager->add(late.get());
    manager.reset();
    EXPECT_EQ(late->get_menu_manager(), nullptr);
    late.reset();  // must not reach the manager that went first
}

TEST(LeftSoftKey, NoItemGivesAnEmptyKey) {
    Fixture f;
    FakeItem other(L"other", L"");
    f.add(other);
    const MenuItemInfo key = f.manager.left_soft_key(L"#FakeId#", translate_marked);
    EXPECT_TRUE(key.children.empty());
    EXPECT_EQ(key.listener, nullptr);
    EXPECT_EQ(key.text, L"");
}

TEST(LeftSoftKey, OneItemIsTheKeyItself) {
    Fixture f;
    FakeItem ok(L"ok", kPlacementOk);
    f.add(ok);
    const MenuItemInfo key = f.manager.left_soft_key(L"#FakeId#", translate_marked);
    EXPECT_EQ(key.id, L"ok");
    EXPECT_EQ(key.text, L"text of ok");
    EXPECT_EQ(key.listener, &ok.listener);
    EXPECT_TRUE(key.children.empty());
}

TEST(LeftSoftKey, SeveralItemsOpenAPopupTitledByTheTranslation) {
    Fixture f;
    FakeItem a(L"a", kPlacementOk, 1), b(L"b", kPlacementOk, 2);
    // Added in reverse, so the expected a, b can only come from the order values 1 and 2.
    f.add(b);
    f.add(a);
    const MenuItemInfo key = f.manager.left_soft_key(L"#FakeId#", translate_marked);
    EXPECT_EQ(key.text, L"[menuSoftButtonOk|Action]");
    EXPECT_EQ(child_ids(key), (std::vector<std::wstring>{L"a", L"b"}));
    // Without a translation table the fallback stands.
    EXPECT_EQ(f.manager.left_soft_key(L"#FakeId#", nullptr).text, L"Action");
}

TEST(RightSoftKey, GroupsPlainThenMergedThenTabEntries) {
    Fixture f;
    // The order values run against the expected grouping: tab has 1 but ends last, plain has 3 but
    // comes first. Placement decides the group before order counts.
    FakeItem tab(L"tab", kPlacementTab, 1, true);
    tab.listener.submenu_entries = {entry(L"t1"), entry(L"t2")};
    FakeItem merged(L"merged", kPlacementMenu, 2, true);
    merged.listener.submenu_entries = {entry(L"m1")};
    FakeItem plain(L"plain", L"", 3);
    // A placement the manager has no special group for is treated like a plain item, even when it
    // is a submenu.
    FakeItem kept(L"kept", L"somewhere", 4, true);
    kept.listener.submenu_entries = {entry(L"k1"), entry(L"k2")};
    // Has the lowest order of all, yet must not show up here because it belongs to the left key.
    FakeItem ok(L"ok", kPlacementOk, 0);
    for (FakeItem* i : {&tab, &merged, &plain, &kept, &ok})
        f.add(*i);

    const MenuItemInfo key = f.manager.right_soft_key(L"#FakeId#", translate_marked);
    EXPECT_EQ(child_ids(key), (std::vector<std::wstring>{L"plain", L"kept", L"m1", L"t1", L"t2"}));
    // The kept submenu stays one entry with its own children.
    EXPECT_EQ(child_ids(key.children[1]), (std::vector<std::wstring>{L"k1", L"k2"}));
    // Tab entries are set off by separators on both sides.
    EXPECT_TRUE(key.children[2].separator_after);
    // The flags sit on m1 and t2, the entries before and after which the tab group begins and
    // ends; t1 lies inside the group and has none.
    EXPECT_FALSE(key.children[3].separator_after);
    EXPECT_TRUE(key.children[4].separator_after);
    // The merged submenu's text titled the key before the translation could.
    EXPECT_EQ(key.text, L"text of merged");
}

TEST(RightSoftKey, MergedSubmenuAloneShowsItsEntriesDirectly) {
    Fixture f;
    FakeItem sub(L"sub", kPlacementMenu, 0, true);
    sub.listener.submenu_entries = {entry(L"x"), entry(L"y"), entry(L"z")};
    f.add(sub);
    const MenuItemInfo key = f.manager.right_soft_key(L"#FakeId#", translate_marked);
    EXPECT_EQ(key.text, L"text of sub");
    EXPECT_EQ(child_ids(key), (std::vector<std::wstring>{L"x", L"y", L"z"}));
    // Entries the submenu's listener made without a listener are handed its listener.
    for (const auto& c : key.children)
        EXPECT_EQ(c.listener, &sub.listener);
}

TEST(RightSoftKey, SeveralPlainItemsAreTitledMenu) {
    Fixture f;
    FakeItem a(L"a", L""), b(L"b", L"");
    f.add(a);
    f.add(b);
    // With no translation function the built-in text is used; the next check shows the key under
    // which it is looked up.
    EXPECT_EQ(f.manager.right_soft_key(L"#FakeId#", nullptr).text, L"Menu");
    EXPECT_EQ(f.manager.right_soft_key(L"#FakeId#", translate_marked).text,
              L"[menuSoftButtonMenu|Menu]");
}

// A two-level tree with separators in the middle, at the end of the submenu and at the end of the
// root. Only the one after a may produce a popup entry.
MenuItemInfo popup_record() {
    MenuItemInfo root(L"#FakeId#", L"");
    MenuItemInfo a = entry(L"a");
    a.checked = true;
    a.separator_after = true;
    a.shortcut = L"Ctrl+A";
    MenuItemInfo sub = entry(L"sub");
    sub.enabled = false;
    sub.children.add(entry(L"s1"));
    sub.children.add(entry(L"s2"));
    sub.children[1].separator_after = true;  // last of its level: no separator
    MenuItemInfo last = entry(L"last");
    last.separator_after = true;
    root.children.add(a);
    root.children.add(sub);
    root.children.add(last);
    return root;
}

TEST(PopupBuilder, NumbersCommandsByTheirPlaceInTheSharedLists) {
    MenuCommands commands;
    // Occupies index 0 in both lists beforehand, so the first command built gets number 1.
    commands.ids.push_back(L"");
    commands.listeners.push_back(nullptr);
    PopupMenu menu;
    build_popup(popup_record(), menu, commands);

    ASSERT_EQ(menu.size(), 4u);  // a, separator, sub, last
    const auto& e = menu.entries();
    EXPECT_EQ(e[0].label, L"text of a\tCtrl+A");
    EXPECT_EQ(e[0].command, 1u);
    EXPECT_TRUE(e[0].checked());
    EXPECT_EQ(e[1].kind, PopupMenu::Kind::Separator);
    EXPECT_EQ(e[2].kind, PopupMenu::Kind::Submenu);
    EXPECT_TRUE(e[2].greyed());
    ASSERT_EQ(e[2].submenu->size(), 2u);
    // Numbers run depth first: a is 1, s1 is 2, s2 is 3, last is 4. The submenu's own entry takes
    // no number, so its id is missing from the list below.
    EXPECT_EQ(e[2].submenu->entries()[0].command, 2u);
    EXPECT_EQ(e[2].submenu->entries()[1].command, 3u);
    EXPECT_EQ(e[3].command, 4u);
    EXPECT_EQ(commands.ids, (std::vector<std::wstring>{L"", L"a", L"s1", L"s2", L"last"}));
    // One command number indexes both lists, so they must grow together.
    EXPECT_EQ(commands.listeners.size(), commands.ids.size());
}

TEST(PopupBuilder, DispatchSendsTheIdToItsListenerAndIgnoresTheRest) {
    RecordingListener listener;
    MenuCommands commands;
    // Only command 1 is sent. Command 2 has an id but a null listener, and 9 lies beyond the four
    // entries.
    commands.ids = {L"", L"go", L"nolistener", L""};
    commands.listeners = {&listener, &listener, nullptr, &listener};
    struct Case {
        size_t command;
        bool sent;
    };
    for (Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, false}, Case{9, false}}) {
        SCOPED_TRACE(c.command);
        // Cleared on each pass, so the count below belongs to this command alone.
        listener.commands.clear();
        EXPECT_EQ(dispatch_command(commands, c.command), c.sent);
        EXPECT_EQ(listener.commands.size(), c.sent ? 1u : 0u);
    }
    dispatch_command(commands, 1);
    EXPECT_EQ(listener.commands, (std::vector<std::wstring>{L"go"}));
}

}  // namespace
}  // namespace skinner
