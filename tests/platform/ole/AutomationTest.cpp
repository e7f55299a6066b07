// The automation layer: values and their conversions, argument passing, the server
// table with its "not installed" and "not running" failures, calls by name, server
// exceptions and the release of objects.
#include <gtest/gtest.h>

#include "RecordingServer.h"
#include "platform/ole/Automation.h"

using namespace ole_test;

namespace {

// Exercises variant conversions, argument wrappers and calls by name against a scripted in-process
// server. A table pairs each value with its expected string, integer and boolean, where a refused
// conversion must raise EOleError. The call tests register EchoServer through Installed, obtain
// its root object with CreateOleObject or GetActiveOleObject, and check both the answers and the
// lines in the server's log. Installed is declared before the variants that hold objects, so those
// are released first, while the server their handlers point to still exists.
struct Conversion {
  OleVariant value;
  const char* asString;  // nullptr: type mismatch
  // When false, AsInteger must throw and asInteger is not looked at, so the 0 in the "7.0" row is
  // only a filler; booleanOk and asBoolean pair up the same way.
  bool integerOk;
  std::int32_t asInteger;
  bool booleanOk;
  bool asBoolean;
};

// The rows pin the uneven cases: true becomes -1 as an integer, " 42" converts although its text
// keeps the space, "true" is a boolean but no integer, and a missing parameter yields its error
// code as an integer but has no text or boolean.
TEST(OleVariantTest, ConversionsFollowTheAutomationRules) {
  const Conversion cases[] = {
      {OleVariant(), "", true, 0, true, false},
      {OleVariant(12), "12", true, 12, true, true},
      {OleVariant(true), "True", true, -1, true, true},
      {OleVariant(false), "False", true, 0, true, false},
      {OleVariant("7.0"), "7.0", false, 0, false, false},
      {OleVariant(" 42"), " 42", true, 42, true, true},
      {OleVariant("true"), "true", false, 0, true, true},
      {OleVariant::ParamNotFound(), nullptr, true, DISP_E_PARAMNOTFOUND, false, false},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(OleVariantText(c.value));
    if (c.asString != nullptr) {
      EXPECT_EQ(c.value.AsString(), c.asString);
    } else {
      EXPECT_THROW(c.value.AsString(), EOleError);
    }
    if (c.integerOk) {
      EXPECT_EQ(c.value.AsInteger(), c.asInteger);
    } else {
      EXPECT_THROW(c.value.AsInteger(), EOleError);
    }
    if (c.booleanOk) {
      EXPECT_EQ(c.value.AsBoolean(), c.asBoolean);
    } else {
      EXPECT_THROW(c.value.AsBoolean(), EOleError);
    }
  }
}

// RecordingObject::Invoke builds its log lines from these texts, so a change of format here also
// breaks the log lines expected further down.
TEST(OleVariantTest, ArgumentsShowHowTheyArePassed) {
  OleVariant target(5);
  EXPECT_EQ(OleArgText(OleArg(3)), "3");
  EXPECT_EQ(OleArgText(OleArg::Ref(target)), "&5");
  EXPECT_EQ(OleArgText(OleArg::Missing()), "missing");
  EXPECT_EQ(OleArgText(OleArg(std::string("a b"))), "\"a b\"");
  EXPECT_EQ(OleArgText(OleArg(true)), "True");
  EXPECT_TRUE(OleArg::Missing().IsMissing());
  EXPECT_FALSE(OleArg::Ref(target).IsMissing());
}

// A bare server with one object whose members exercise the call paths.
class EchoServer : public ScriptedServer {
 public:
  EchoServer() : ScriptedServer("Test.Echo", "Echo") {}
  std::string stored;

 protected:
  std::shared_ptr<RecordingObject> MakeApplication() override {
    auto app = NewRoot();
    app->On("Twice", [](OleArgs& a) {
           // Writes through a by-reference argument.
           a[0].Store(OleVariant(a[0].Value().AsInteger() * 2));
           // Reads the argument again after the store, so the result shows that the write arrived:
           // 21 is stored as 42 and 42 is returned.
           return OleVariant(a[0].Value().AsInteger());
         })
        .On("Name", [this](OleArgs&) { return OleVariant(stored); })
        .OnPut("Name", [this](const OleVariant& v) { stored = v.AsString(); })
        .On("Child", [app = std::weak_ptr<RecordingObject>(app)](OleArgs&) {
          // The handler is stored inside the very object it needs, so it captures a weak pointer;
          // a shared one would form a cycle and the release would never be logged.
          auto child = app.lock()->Child("Child");
          child->On("Ping", [](OleArgs&) { return OleVariant("pong"); });
          return OleVariant(TDispatchRef(child));
        });
    return app;
  }
};

TEST(AutomationTest, NothingIsInstalledByDefault) {
  for (const char* id : {"Word.Basic", "Word.Application", "WordPerfect.PerfectScript"}) {
    SCOPED_TRACE(id);
    try {
      CreateOleObject(id);
      FAIL() << "created";
    } catch (const EOleSysError& e) {
      EXPECT_EQ(e.ErrorCode(), CO_E_CLASSSTRING);
      EXPECT_EQ(e.Message(), "Invalid class string");
    }
    EXPECT_THROW(GetActiveOleObject(id), EOleSysError);
  }
}

TEST(AutomationTest, AttachingNeedsARunningInstanceAndFindsTheSameOne) {
  Installed<EchoServer> server;
  try {
    // Attaching has to be tried before the creation below, because creating an instance sets the
    // server's running flag.
    GetActiveOleObject("test.echo");
    FAIL() << "attached";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), MK_E_UNAVAILABLE);
    EXPECT_EQ(e.Message(), "Operation unavailable");
  }
  OleVariant created = CreateOleObject("TEST.ECHO");
  OleVariant attached = GetActiveOleObject("Test.Echo");
  // The same object comes back only because created still holds it; the server itself keeps just a
  // weak pointer.
  EXPECT_EQ(created.Object(), attached.Object());
  EXPECT_EQ(server->Log().Lines(),
            (std::vector<std::string>{"attach Test.Echo: not running", "create Test.Echo", "attach Test.Echo"}));
}

TEST(AutomationTest, AServerThatFailsToStartIsReported) {
  Installed<EchoServer> server;
  server->startFails = true;
  EXPECT_THROW(CreateOleObject("Test.Echo"), EOleSysError);
  // The refusal comes before any application object is built, so there is nothing to be alive.
  EXPECT_FALSE(server->Alive());
}

TEST(AutomationTest, CallsMatchNamesWithoutCaseAndPassArgumentsAsGiven) {
  Installed<EchoServer> server;
  OleVariant echo = CreateOleObject("Test.Echo");
  OleVariant n(21);
  EXPECT_EQ(OleCall(echo, "TWICE", {OleArg::Ref(n)}).AsInteger(), 42);
  EXPECT_EQ(n.AsInteger(), 42);  // written back through the reference
  OleVariant m(4);
  OleCall(echo, "twice", {OleArg(m.AsInteger())});
  EXPECT_EQ(m.AsInteger(), 4);  // by value: the caller's variable is untouched
  OlePut(echo, "name", OleArg(std::string("x y")));
  EXPECT_EQ(OleGet(echo, "Name").AsString(), "x y");
  EXPECT_EQ(OleCall(OleGet(echo, "Child"), "Ping").AsString(), "pong");
  // The log keeps the caller's spelling of each name, and shows &21 rather than &42 because the
  // line is written before the handler runs.
  EXPECT_EQ(server->Log().Calls(), (std::vector<std::string>{"create Test.Echo", "Echo.TWICE(&21)", "Echo.twice(4)",
                                                             "Echo.name := \"x y\"", "Echo.Name", "Echo.Child.Ping()"}));
  EXPECT_EQ(server->Log().Lines().size(), server->Log().Calls().size() + 1);  // the walk to Child
}

TEST(AutomationTest, FailuresCarryTheirTexts) {
  Installed<EchoServer> server;
  OleVariant echo = CreateOleObject("Test.Echo");
  try {
    OleCall(echo, "NoSuchMember");
    FAIL();
  } catch (const EOleError& e) {
    EXPECT_EQ(e.Message(), "Unknown name: NoSuchMember");
  }
  // The failing name is matched without case while the message uses the caller's spelling, so
  // "name" here gives "Name failed" below.
  server->Fail("name");
  try {
    OleGet(echo, "Name");
    FAIL();
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Message(), "Name failed");
  }
  try {
    OleCall(OleVariant(3), "Name");
    FAIL();
  } catch (const EOleError& e) {
    EXPECT_EQ(e.Message(), "Variant does not reference an automation object");
  }
}

TEST(AutomationTest, TheObjectIsReleasedWithTheLastReference) {
  Installed<EchoServer> server;
  OleVariant a = CreateOleObject("Test.Echo");
  OleVariant b = a;
  // Drops one of two references, so the object must survive until b is overwritten.
  a.Clear();
  EXPECT_TRUE(server->Alive());
  b = OleVariant();
  EXPECT_FALSE(server->Alive());
  EXPECT_EQ(server->Log().Lines().back(), "release Echo");
}

}  // namespace
