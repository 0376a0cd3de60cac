/*
 * Solves a picture puzzle with a simulated finger on a scene generated as text. The same position
 * functions place the pieces and zones in that text and aim the drags, so the two cannot drift
 * apart. StartPuzzle must run before the first drag; after that, a drop on the piece's own zone
 * fixes it there and raises solvedCount, while other drops send it back. The completion list fires
 * when the required count is reached.
 */
#include <gmock/gmock.h>

#include <string>

#include "tests/game/tasks/tasks_world.h"

namespace sd::game::test {
namespace {

// One prepared 3 x 3 puzzle: piece k on the left of the screen, its zone k on the right.
Vec2 PieceAt(int k) {
  // Fills rows from the top left, with y pointing up. Piece 5 is in column 2 of row 1, at (260 +
  // 260, 670 - 130) = (520, 540).
  return {260.0f + 130 * (k % 3), 670.0f - 130 * (k / 3)};
}
Vec2 ZoneAt(int k) {
  // The same grid 1000 pixels to the right, so dragging a piece to its own zone is a purely
  // horizontal move.
  return {1260.0f + 130 * (k % 3), 670.0f - 130 * (k / 3)};
}

std::string Anchored(Vec2 screen) {
  // Turns screen pixels into an offset from the centre of a 1920 by 1080 screen. Piece 0 at (260,
  // 670) becomes [-700, 130].
  return "[" + std::to_string(int(screen.x) - 960) + ", " + std::to_string(int(screen.y) - 540) +
         "]";
}

// `total` changes only the number declared to the manager; the scene has nine pieces whatever its
// value.
std::string PuzzleScene(int total = 9) {
  // Makes a container fill its parent, so that offsets from its centre are also offsets from the
  // centre of the screen.
  const std::string stretch =
      "{type: RectTransform, anchorMin: [0, 0], anchorMax: [1, 1], "
      "sizeDelta: [0, 0]}";
  std::string s = R"(  - name: UI
    components: [{type: RectTransform}, {type: Canvas}]
    children:
      - name: Puzzle
        components:
          - )" + stretch +
                  R"(
          - type: PuzzleManager
            PuzzleContainer: {ref: UI/Puzzle/Container}
            ViewImage: {ref: UI/Puzzle/Preview}
            PreviewSprite: [pictures/a.png]
            TotalPuzzlePieces: )" +
                  std::to_string(total) + R"(
            OnComplete: [{target: Probes/A, call: Probe.Hit}]
        children:
          - name: Preview
            components: [{type: RectTransform}, {type: Image, raycastTarget: false}]
          - name: Zones
            components: [)" +
                  stretch + R"(]
            children:
)";
  // The indentation inside these strings is part of the YAML and has to line up with the children
  // list opened above. The glow ignores raycasts, which leaves the zone behind it to receive the
  // drop.
  for (int k = 0; k < 9; ++k)
    s += "              - name: Zone " + std::to_string(k) +
         "\n                components: [{type: RectTransform, anchoredPosition: " +
         Anchored(ZoneAt(k)) +
         "}, {type: Image}, {type: Droper}]\n"
         "                children: [{name: Glow, components: [{type: RectTransform}, "
         "{type: Image, raycastTarget: false}]}]\n";
  // The container comes after the zones, so the pieces are drawn over them.
  s += "          - name: Container\n            components: [" + stretch +
       "]\n            children:\n              - name: Picture\n                components: [" +
       stretch + "]\n                children:\n";
  for (int k = 0; k < 9; ++k)
    s += "                  - name: Piece " + std::to_string(k) +
         "\n                    components: [{type: RectTransform, anchoredPosition: " +
         Anchored(PieceAt(k)) +
         "}, {type: Image}, {type: CanvasGroup}, {type: Dragger, DropeZone: {ref: "
         "UI/Puzzle/Zones/Zone " +
         std::to_string(k) + "}}]\n";
  return s;
}

class PuzzleTest : public TaskTest {
 protected:
  void SetUp() override {
    Load(PuzzleScene());
    manager().StartPuzzle();
  }
  PuzzleManager& manager() { return world().Get<PuzzleManager>("UI/Puzzle"); }
  SceneObject& piece(int k) {
    return world().Get("UI/Puzzle/Container/Picture/Piece " + std::to_string(k));
  }
  Vec2 where(int k) {
    const Vec3 p = piece(k).transform().position();
    return {p.x, p.y};
  }
  Image& glow(int k) {
    return world().Get<Image>("UI/Puzzle/Zones/Zone " + std::to_string(k) + "/Glow");
  }
  int lit() {
    int n = 0;
    for (int k = 0; k < 9; ++k) n += glow(k).enabled();
    return n;
  }
  // Drags from `from` to `to` and lets the finger go.
  void Drag(Vec2 from, Vec2 to) {
    // The drag lasts 0.25 s. The 25 frames cover it and leave some for the release and the drop to
    // be handled.
    input().Drag(from, to, 0.25);
    world().Step(25);
  }
};

TEST_F(PuzzleTest, NinePiecesOnTheirZonesCompleteThePuzzleOnce) {
  EXPECT_EQ(world().Get<Image>("UI/Puzzle/Preview").sprite.path, "pictures/a.png");
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Hits("A"), 0);
    Drag(PieceAt(k), ZoneAt(k));
    EXPECT_EQ(manager().solvedCount, k + 1);
    // An exact match: the piece has to sit on the zone's position, not merely near it.
    EXPECT_EQ(where(k), ZoneAt(k));
    EXPECT_FALSE(piece(k).GetComponent<Dragger>().enabled());
    EXPECT_FALSE(manager().Draging);
  }
  EXPECT_EQ(Hits("A"), 1);
  EXPECT_EQ(world().log().Count("puzzle Complete"), 1u);
  EXPECT_EQ(lit(), 0);
}

TEST_F(PuzzleTest, TheGlowIsRedOverAnotherZoneWhiteOverItsOwnAndOffAfterwards) {
  const struct {
    int zone;
    Color colour;
  } cases[] = {{1, {1, 0, 0, 1}}, {0, {1, 1, 1, 1}}};  // the own zone last: it takes the piece
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    // Calls the input directly, because the fixture's Drag would also step through the release and
    // the glow must be seen while the finger is still down.
    input().Drag(PieceAt(0), ZoneAt(c.zone), 0.25);
    StepUntil([&] { return where(0) == ZoneAt(c.zone); }, 40);
    EXPECT_TRUE(glow(c.zone).enabled());
    EXPECT_EQ(glow(c.zone).color, c.colour);
    EXPECT_EQ(lit(), 1);
    world().Step(10);
    EXPECT_EQ(lit(), 0) << "no glow is left lit after the release";
  }
  // The wrong drop sent the piece back where the drag began; the right one placed it.
  EXPECT_EQ(manager().solvedCount, 1);
  EXPECT_EQ(where(0), ZoneAt(0));
}

TEST_F(PuzzleTest, AWrongDropReturnsThePieceToWhereTheDragBegan) {
  Drag(PieceAt(3), ZoneAt(5));
  EXPECT_EQ(where(3), PieceAt(3));
  EXPECT_TRUE(piece(3).GetComponent<Dragger>().enabled());
  EXPECT_FALSE(manager().Draging);
  Drag(PieceAt(3), {960, 100});  // on no zone at all
  EXPECT_EQ(where(3), PieceAt(3));
  EXPECT_EQ(manager().solvedCount, 0);
}

TEST_F(PuzzleTest, APlacedPieceCannotBePickedUpAgain) {
  Drag(PieceAt(4), ZoneAt(4));
  ASSERT_EQ(manager().solvedCount, 1);
  // Starts from the zone, where the piece now lies. An ignored drag must leave its position, the
  // drag flag and the count alone.
  Drag(ZoneAt(4), {960, 100});
  EXPECT_EQ(where(4), ZoneAt(4));
  EXPECT_FALSE(manager().Draging);
  EXPECT_EQ(manager().solvedCount, 1);
}

TEST_F(PuzzleTest, StartingAgainPutsEveryPieceBackAndCountsFromNought) {
  Drag(PieceAt(2), ZoneAt(2));
  manager().StartPuzzle();
  EXPECT_EQ(manager().solvedCount, 0);
  // Read before any step, so StartPuzzle itself has to move the piece back.
  EXPECT_EQ(where(2), PieceAt(2));
  world().Step();
  // Placing a piece disables its Dragger, so a second success also shows that the restart enabled
  // it again.
  Drag(PieceAt(2), ZoneAt(2));
  EXPECT_EQ(manager().solvedCount, 1);
}

TEST_F(TaskTest, PiecesReportToThePanelTheySitIn) {
  // Another panel's manager comes first and takes the static instance.
  Load("  - name: Other\n    components: [{type: PuzzleManager}]\n" + PuzzleScene());
  PuzzleManager& own = world().Get<PuzzleManager>("UI/Puzzle");
  // Without this the test would prove nothing: it needs the static instance to be the wrong
  // manager for these pieces.
  ASSERT_EQ(PuzzleManager::Instance.get(), &world().Get<PuzzleManager>("Other"));
  own.StartPuzzle();
  input().Drag(PieceAt(0), ZoneAt(0), 0.25);
  world().Step(25);
  EXPECT_EQ(own.solvedCount, 1);
  EXPECT_EQ(world().Get<PuzzleManager>("Other").solvedCount, 0);
}

TEST_F(TaskTest, APuzzleWithFewerPiecesThanItsTotalCompletesWhenAllArePlaced) {
  Load(PuzzleScene(12));
  PuzzleManager& m = world().Get<PuzzleManager>("UI/Puzzle");
  m.StartPuzzle();
  // The scene declares 12 but holds 9 pieces, and the smaller number has to count or the puzzle
  // could never finish.
  EXPECT_EQ(m.required(), 9);
  for (int k = 0; k < 9; ++k) {
    input().Drag(PieceAt(k), ZoneAt(k), 0.25);
    world().Step(25);
  }
  EXPECT_EQ(Hits("A"), 1);
}

TEST_F(TaskTest, BrokenPuzzlesAreReported) {
  // Each case swaps one piece of the valid scene's text for a broken one: an empty preview list, a
  // container without children, or a piece with another component in place of its Dragger.
  const struct {
    const char* from;
    const char* to;
    const char* error;
  } cases[] = {
      {"PreviewSprite: [pictures/a.png]", "PreviewSprite: []", "0 previews for 1 puzzles"},
      {"PuzzleContainer: {ref: UI/Puzzle/Container}",
       "PuzzleContainer: {ref: UI/Puzzle/Zones/Zone 0/Glow}", "no puzzles"},
      {"{type: Dragger, DropeZone: {ref: UI/Puzzle/Zones/Zone 3}}", "{type: Probe}",
       "Piece 3: puzzle piece has no Dragger"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::string scene = PuzzleScene();
    const size_t at = scene.find(c.from);
    // Guards against the scene text changing under the test, when a case would otherwise have
    // nothing to replace.
    ASSERT_NE(at, std::string::npos);
    scene.replace(at, std::string(c.from).size(), c.to);
    Load(scene);
    world().Get<PuzzleManager>("UI/Puzzle").StartPuzzle();
    EXPECT_THAT(Errors(), testing::HasSubstr(c.error));
  }
}

}  // namespace
}  // namespace sd::game::test
