/*
 * Checks how TQVXBaseController tells its own OnChange handler and its registered TQVXChangeLinks
 * about a change. It covers the order in which they hear it, silence during update and loading,
 * and how registration and unregistration are counted. It also covers what happens when either
 * side is destroyed first, or when a handler changes the registrations during a notification. A
 * Journal gathers the calls into one vector, so order and sender are checked in a single
 * comparison.
 */
#include <containers/QVXBaseController.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace qvx;

namespace {

// Records who was told, in order.
struct Journal {
    std::vector<std::string> entries;
    // The handler records name, or a marked name when the sender is not the expected one, so a
    // wrong sender fails the vector comparison.
    TNotifyEvent Recorder(const std::string& name, TObject* expectedSender) {
        return TNotifyEvent([this, name, expectedSender](TObject* sender) {
            entries.push_back(sender == expectedSender ? name : name + "(wrong sender)");
        });
    }
};

TEST(QVXBaseController, RegisteredLinksHearChangesAfterOnChangeInRegistrationOrder) {
    TQVXBaseController controller(nullptr);
    Journal journal;
    controller.OnChange = journal.Recorder("controller", &controller);
    TQVXChangeLink first, second;
    first.OnChange = journal.Recorder("first", &controller);
    second.OnChange = journal.Recorder("second", &controller);
    controller.RegisterChanges(&first);
    controller.RegisterChanges(&second);
    EXPECT_EQ(first.GetSender(), &controller);
    EXPECT_EQ(controller.ClientCount(), 2);

    // The controller's own handler comes first, then the links in the order they were registered.
    controller.Change();
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"controller", "first", "second"}));
}

TEST(QVXBaseController, UpdatingOrLoadingKeepsEveryoneQuiet) {
    TQVXBaseController controller(nullptr);
    Journal journal;
    controller.OnChange = journal.Recorder("controller", &controller);
    TQVXChangeLink link;
    link.OnChange = journal.Recorder("link", &controller);
    controller.RegisterChanges(&link);

    controller.BeginUpdate();
    controller.Change();
    controller.Change();
    EXPECT_TRUE(journal.entries.empty());
    // Two changes during the update give one notification once it ends.
    controller.EndUpdate(true);
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"controller", "link"}));

    journal.entries.clear();
    controller.BeginLoading();
    controller.Change();
    EXPECT_TRUE(journal.entries.empty());
    // Loaded itself tells no one; only the next Change is heard.
    controller.Loaded();
    controller.Change();
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"controller", "link"}));
}

TEST(QVXBaseController, UnRegisterRemovesTheFirstOccurrenceOnlyAndIgnoresStrangers) {
    // The links outlive the controller: the second registration of link is still there when
    // the test ends, and a link with no Sender cannot unregister itself.
    TQVXChangeLink link, stranger;
    TQVXBaseController controller(nullptr);
    int calls = 0;
    link.OnChange = [&](TObject*) { ++calls; };
    // A null link is not counted, so the count after two registrations of link is 2.
    controller.RegisterChanges(nullptr);
    controller.RegisterChanges(&link);
    controller.RegisterChanges(&link);
    EXPECT_EQ(controller.ClientCount(), 2);

    controller.UnRegisterChanges(&stranger);
    // Removes one of the two registrations and clears the link's sender even though the other
    // registration remains, so the later Change reaches it once.
    controller.UnRegisterChanges(&link);
    EXPECT_EQ(controller.ClientCount(), 1);
    EXPECT_EQ(link.GetSender(), nullptr);
    controller.Change();
    EXPECT_EQ(calls, 1);
}

TEST(QVXBaseController, EitherSideMayGoFirst) {
    auto link = std::make_unique<TQVXChangeLink>();
    {
        TQVXBaseController controller(nullptr);
        controller.RegisterChanges(link.get());
        {
            TQVXChangeLink shortLived;
            controller.RegisterChanges(&shortLived);
            EXPECT_EQ(controller.ClientCount(), 2);
        }
        // Destroying a link removes it from the controller.
        EXPECT_EQ(controller.ClientCount(), 1);
    }
    // The controller unregistered the link when it went: the link no longer points at it.
    EXPECT_EQ(link->GetSender(), nullptr);
    link.reset();
}

TEST(QVXBaseController, HandlersMayUnregisterOrFreeOtherLinksWhileLinksAreTold) {
    TQVXBaseController controller(nullptr);
    std::vector<std::string> told;
    auto victim = std::make_unique<TQVXChangeLink>();
    TQVXChangeLink killer, late;
    killer.OnChange = [&](TObject*) {
        told.push_back("killer");
        victim.reset();
        controller.RegisterChanges(&late);
    };
    victim->OnChange = [&](TObject*) { told.push_back("victim"); };
    late.OnChange = [&](TObject*) { told.push_back("late"); };
    controller.RegisterChanges(&killer);
    controller.RegisterChanges(victim.get());

    controller.Change();
    // The victim, freed by the killer, is never called. late, registered during the round, is not
    // told in that round.
    EXPECT_EQ(told, (std::vector<std::string>{"killer"}));
    told.clear();
    controller.UnRegisterChanges(&late);
    controller.Change();
    // The killer registers late again during this round, and again late is not told.
    EXPECT_EQ(told, (std::vector<std::string>{"killer"}));
}

} // namespace
