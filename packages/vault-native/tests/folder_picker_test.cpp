/*
 * Checks that vault_pick_directory turns one reply from a folder picker into exactly one delivered
 * result. A chosen path arrives as given and a cancel arrives as no folder. A failure, or a reply
 * dropped without an answer, arrives as a VaultUnavailable error.
 */
#include "operations/folder_picker.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace tavo::vault {
namespace {

// Stands in for the system dialog: keeps the reply until the test plays the writer.
class HeldPicker : public FolderPicker {
 public:
  // Stores the reply instead of answering it, so the test decides when and how the writer answers.
  // Resetting held destroys the reply.
  void pick_folder(PickerReply reply) override {
    held = std::make_unique<PickerReply>(std::move(reply));
  }
  std::unique_ptr<PickerReply> held;
};

struct Answers {
  std::vector<PickResult> received;
  // The callback captures this, so Answers must outlive every reply it was handed to.
  PickerReply::Deliver collector() {
    return [this](PickResult result) { received.push_back(std::move(result)); };
  }
};

TEST(FolderPickerTest, AChoiceIsAnsweredAsGivenAndACancelAsNothing) {
  HeldPicker picker;
  Answers answers;
  vault_pick_directory(picker, answers.collector());
  ASSERT_TRUE(picker.held);
  EXPECT_TRUE(answers.received.empty()) << "the caller waits for the writer";
  // The path is passed on untouched, including its .. segment.
  picker.held->chosen("/home/writer/Notes/../Books");
  picker.held->cancelled();  // a second answer is ignored
  picker.held.reset();
  ASSERT_EQ(answers.received.size(), 1u);
  ASSERT_TRUE(answers.received[0].has_value());
  EXPECT_EQ(*answers.received[0], std::optional<std::string>("/home/writer/Notes/../Books"));

  vault_pick_directory(picker, answers.collector());
  picker.held->cancelled();
  picker.held.reset();
  ASSERT_EQ(answers.received.size(), 2u);
  ASSERT_TRUE(answers.received[1].has_value());
  EXPECT_EQ(*answers.received[1], std::nullopt) << "a cancel is no error, just no folder";
}

TEST(FolderPickerTest, APickerThatGivesNoAnswerIsReportedOnce) {
  HeldPicker picker;
  Answers answers;
  vault_pick_directory(picker, answers.collector());
  picker.held->failed("the dialog could not be shown");
  picker.held.reset();
  vault_pick_directory(picker, answers.collector());
  picker.held.reset();  // closed without any answer

  // Each reply yields one result. The failure text joins the fixed prefix and the given reason,
  // and a reply destroyed without an answer uses the closed reason.
  ASSERT_EQ(answers.received.size(), 2u);
  ASSERT_FALSE(answers.received[0].has_value());
  ASSERT_FALSE(answers.received[1].has_value());
  EXPECT_EQ(answers.received[0].error(),
            VaultError::make(VaultErrorCode::VaultUnavailable,
                             "The folder picker did not return a choice: the dialog could not be "
                             "shown"));
  EXPECT_EQ(answers.received[1].error(), VaultError::make(VaultErrorCode::VaultUnavailable,
                                                          std::string(kPickerNoChoicePrefix) +
                                                              std::string(kPickerClosedReason)));
}

}  // namespace
}  // namespace tavo::vault
