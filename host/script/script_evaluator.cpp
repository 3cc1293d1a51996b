/*
 * Walks the parsed statements in order and turns their expressions into values. Evaluate answers
 * literals and variables itself and hands calls to Call, which evaluates the arguments through
 * Evaluate again and passes them to the environment's Apply. Results are kept in last_ and
 * variables_, which stay set from one Run to the next. Fail adds the script name and line to an
 * error found while evaluating.
 */
#include "host/script/script_evaluator.h"

#include <cctype>
#include <exception>
#include <new>

#include "host/script/script_parser.h"
#include "host/script_error.h"

namespace {

// An error that already names its script and line, passed on unchanged by
// the calls it travels through.
class LocatedError : public ScriptError {
public:
    using ScriptError::ScriptError;
};

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, and char may be signed.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

ScriptEvaluator::ScriptEvaluator(Environment& env, std::string script_name)
    : env_(env), script_name_(std::move(script_name)) {}

void ScriptEvaluator::Fail(int line, const std::string& message) const {
    throw LocatedError(script_name_ + ", line " + std::to_string(line) + ": " + message);
}

AVSValue ScriptEvaluator::Run(std::string_view text) {
    // The whole text is parsed before the first statement runs, so a syntax error leaves last_ and
    // variables_ untouched. An error while running keeps what earlier statements had set.
    const std::vector<Statement> statements = ParseScript(text, script_name_);
    for (const Statement& s : statements) {
        AVSValue value = Evaluate(s.value);
        if (!s.target.empty()) {
            const std::string name = Lower(s.target);
            // An explicit assignment may put a value that is not a clip into last; a bare
            // expression changes it only when it yields a clip.
            if (name == "last")
                last_ = value;
            else
                variables_[name] = value;
        } else if (value.IsClip()) {
            last_ = value;
        }
    }
    return last_;
}

AVSValue ScriptEvaluator::Variable(std::string_view name) const {
    const std::string lower = Lower(name);
    if (lower == "last") return last_;
    auto it = variables_.find(lower);
    return it == variables_.end() ? AVSValue() : it->second;
}

AVSValue ScriptEvaluator::Evaluate(const Expression& e) {
    switch (e.kind) {
        case Expression::Kind::Integer: return AVSValue(e.integer);
        case Expression::Kind::Float: return AVSValue(e.floating);
        case Expression::Kind::Bool: return AVSValue(e.boolean);
        // The parsed text is freed when Run returns while a variable may live on, so the value is
        // built from what SaveString returns, not from e.text.
        case Expression::Kind::String: return AVSValue(env_.SaveString(e.text));
        case Expression::Kind::Name: {
            const std::string lower = Lower(e.text);
            if (lower == "last") {
                if (!last_.Defined()) Fail(e.line, "last is not defined yet: no statement before this one made a clip");
                return last_;
            }
            auto it = variables_.find(lower);
            if (it != variables_.end()) return it->second;
            // Variables are looked up first, so a variable hides a function of the same name when
            // it is written without parentheses.
            if (env_.FindFunction(e.text)) return Call(e);
            Fail(e.line, "'" + e.text + "' is neither a variable nor a function");
        }
        case Expression::Kind::Call: return Call(e);
    }
    Fail(e.line, "cannot evaluate this expression");
}

AVSValue ScriptEvaluator::Call(const Expression& e) {
    const RegisteredFunction* f = env_.FindFunction(e.text);
    if (!f) Fail(e.line, "there is no function named '" + e.text + "'");

    std::vector<AVSValue> positional;
    std::vector<NamedArgument> named;
    for (const Expression& arg : e.args) {
        AVSValue value = Evaluate(arg);
        if (arg.arg_name.empty()) {
            if (!named.empty()) Fail(arg.line, f->name + ": a positional argument cannot follow a named one");
            positional.push_back(value);
        } else {
            named.push_back({arg.arg_name, value});
        }
    }
    // As in the frame server's scripts: a function that works on a clip and
    // is not given one works on `last`.
    if (!f->params.empty() && f->params[0].type == 'c' && (positional.empty() || !positional[0].IsClip())) {
        const bool clip_named = !f->params[0].name.empty() &&
            [&] {
                for (const NamedArgument& n : named)
                    if (Lower(n.name) == Lower(f->params[0].name)) return true;
                return false;
            }();
        if (!clip_named) {
            // The clip goes in front and the written arguments move up by one: with a clip in
            // last, F(1, 2) is applied to (last, 1, 2). If the parameter is optional and last
            // holds no clip, the list stays as written.
            if (last_.IsClip())
                positional.insert(positional.begin(), last_);
            else if (!f->params[0].optional)
                Fail(e.line, f->name + ": needs a clip, and there is no clip yet to work on (last is not defined)");
        }
    }

    try {
        return env_.Apply(f->name, positional, named);
    } catch (const LocatedError&) {
        // This handler must come before the one for ScriptError, its base class. Otherwise each
        // enclosing call would add its own prefix, and the innermost line would no longer stand
        // alone.
        throw;
    } catch (const ScriptError& error) {
        Fail(e.line, error.what());
    } catch (const std::bad_alloc&) {
        Fail(e.line, f->name + ": out of memory");
    } catch (const std::exception& error) {
        Fail(e.line, f->name + ": " + error.what());
    }
}
