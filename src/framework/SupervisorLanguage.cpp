/*
 * Interprets the small text language run by supervisor screens, straight from the characters with
 * no parsing pass. executer_fonction hands the text and ten short variables to run_statements,
 * which takes one word at a time and calls itself for the blocks of loops and conditions. Calls go
 * to call_primitive first, then to the replaceable call_application. All levels share the variable
 * array, while a pending assignment belongs to one level. A statement that cannot be read ends the
 * function with 0.
 */
#include "framework/SupervisorLanguage.h"

#include "framework/LocalTime.h"
#include "framework/UserInput.h"
#include "platform/Clock.h"
#include "platform/WindowManager.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

int32_t nobody_knows(const char*, const int32_t*)
{
    return kSupNoAnswer;
}

bool word_char(char c)
{
    // The cast matters: isalnum is undefined for a negative char, which accented letters can be.
    return std::isalnum((unsigned char)c) || c == '_';
}

// The variable a word names ("i0" to "i9"), or -1.
int variable_of(const char* w)
{
    return w[0] == 'i' && w[1] >= '0' && w[1] <= '9' && w[2] == 0 ? w[1] - '0' : -1;
}

short literal_of(const char* w)
{
    // The number stops at its first non-digit and is held inside a short, clear of kSupNoAnswer,
    // so a returned literal is never mistaken for "no result".
    long v = std::strtol(w, nullptr, 10);
    if (v > 32767) v = 32767;
    return (short)(v <= kSupNoAnswer ? kSupNoAnswer + 1 : v);
}

// The value written directly at *p (a literal or a variable), moving *p past it; false for a
// name or nothing.
bool value_at(const char** p, const short* v, int32_t* out)
{
    char w[101];
    // No blanks are skipped and a minus sign is not a word character, so the value must start
    // exactly at *p.
    const short n = extraire_mot(w, *p);
    if (!n) return false;
    *p += n;
    if (std::isdigit((unsigned char)w[0])) {
        *out = literal_of(w);
        return true;
    }
    const int k = variable_of(w);
    if (k < 0) return false;
    *out = v[k];
    return true;
}

// The "}" that closes the block starting at `body`, or null.
const char* block_end(const char* body)
{
    // Depth starts at 1 because `body` is already past its opening brace: in "a{b}c}" the first
    // "}" brings 2 back to 1 and the second is returned.
    int depth = 1;
    for (const char* p = body; *p; p++) {
        if (*p == '{')
            depth++;
        else if (*p == '}' && --depth == 0)
            return p;
    }
    return nullptr;
}

// After a statement: its one separating character.
const char* past(const char* p)
{
    return *p ? p + 1 : p;
}

void let_program_run(int32_t ms)
{
    platform::WindowManager* wm = platform::WindowManager::current();
    if (!wm) {
        platform::sleep_ms(ms);
        return;
    }
    // The deadline is kept on get_time_pos; the time left is added afresh to the window manager's
    // own now(), so the two clocks need not share a zero.
    const int32_t until = get_time_pos() + ms;
    while (get_time_pos() < until)
        if (!wm->run_until(wm->now() + (until - get_time_pos()))) break;  // the program quits
}

short run_statements(const char* p, short* v, short level);

// Runs the block opening at `open` ("{"); *resume is set after its "}". false when it has no end.
bool run_block(const char* open, short* v, short level, bool really, short* result, const char** resume)
{
    const char* body = open + 1;
    // The end is looked for even when the block is not run, since a skipped block must still be
    // stepped over.
    const char* end = block_end(body);
    if (!end) return false;
    *result = really ? run_statements(body, v, (short)(level + 1)) : kSupNoAnswer;
    *resume = past(end + 1);
    return true;
}

// Returns kSupNoAnswer when a nested block simply ends, kSupContinue to reach the enclosing loop,
// and any other value as the result that ends the whole function.
short run_statements(const char* p, short* v, short level)
{
    // Bounds the recursion. From level 0, sixteen nested blocks run; a seventeenth yields 0, which
    // ends the function.
    if (level > 16) return 0;
    bool last_if_false = false;
    // The variable left of an "=" until its value arrives. In "i1=add(2,3);" the word i1 sets it,
    // then the call's answer 5 is stored and it is cleared.
    short* waiting = nullptr;
    for (;;) {
        while (*p == ' ' || *p == '\r' || *p == '\n') p++;
        if (*p == '}') return level > 0 ? kSupNoAnswer : 0;
        if (!*p) return 0;
        char w[101];
        const short n = extraire_mot(w, p);
        if (!n) return 0;
        p += n;
        if (!std::strcmp(w, "loop")) {
            const char* q = std::strchr(p, '(');
            if (!q || q[1] != 'i' || !std::isdigit((unsigned char)q[2])) return 0;
            short* var = &v[q[2] - '0'];
            int32_t start = 0, stop = 0;
            q = std::strchr(q, ',');
            if (!q || !(++q, value_at(&q, v, &start))) return 0;
            q = std::strchr(q, ',');
            if (!q || !(++q, value_at(&q, v, &stop))) return 0;
            q = std::strchr(q, ')');
            if (q) q = std::strchr(q, '{');
            if (!q) return 0;
            const char* body = q + 1;
            const char* end = block_end(body);
            if (!end) return 0;
            // The bounds are read once and give the direction: 1 to 3 counts up and leaves the
            // variable at 4, 5 to 2 counts down, equal bounds run one round.
            const bool up = start <= stop;
            *var = (short)start;
            // The body may write the loop variable, so the number of rounds is capped in case it
            // never reaches the stop.
            for (int32_t rounds = 0; rounds < kSupMaxRounds; rounds++) {
                if (up ? *var > stop : *var < stop) break;
                const short r = run_statements(body, v, (short)(level + 1));
                if (r != kSupNoAnswer && r != kSupContinue) return r;
                const int32_t next = *var + (up ? 1 : -1);
                if (next > 32767 || next < -32768) break;  // the stop is a limit of the variable
                *var = (short)next;
            }
            // The character after "}" is skipped unread, so the text must have a separator there.
            p = past(end + 1);
            continue;
        }
        if (!std::strcmp(w, "if") || !std::strcmp(w, "else")) {
            const bool is_if = w[0] == 'i';
            int32_t value = 0;
            const char* q = p;
            if (is_if) {
                q = std::strchr(q, '(');
                if (!q || !(++q, value_at(&q, v, &value))) return 0;
                q = std::strchr(q, ')');
                if (!q) return 0;
            }
            q = std::strchr(q, '{');
            if (!q) return 0;
            const bool really = is_if ? value != 0 : last_if_false;
            short r = 0;
            if (!run_block(q, v, level, really, &r, &p)) return 0;
            // Passes kSupContinue up as well, so a "continue" inside a condition reaches its loop.
            if (r != kSupNoAnswer) return r;
            // An "else" clears this, so a second "else" in a row does not run.
            last_if_false = is_if && value == 0;
            continue;
        }
        if (!std::strcmp(w, "break")) return level > 0 ? kSupNoAnswer : 0;
        if (!std::strcmp(w, "continue")) return level > 0 ? kSupContinue : 0;
        if (!std::strcmp(w, "return")) {
            const char* q = std::strchr(p, '(');
            int32_t value = 0;
            if (!q || !(++q, value_at(&q, v, &value))) return 0;
            return (short)value;
        }
        // An assignment or a call after an "if" detaches a later "else" from it.
        last_if_false = false;
        if (std::isdigit((unsigned char)w[0])) {
            if (!waiting) return 0;
            *waiting = literal_of(w);
            waiting = nullptr;
            p = past(p);
            continue;
        }
        const int k = variable_of(w);
        if (k >= 0) {
            // With an assignment pending, the variable is the source, as i2 in "i1=i2;"; otherwise
            // it is the target.
            if (waiting) {
                *waiting = v[k];
                waiting = nullptr;
                p = past(p);
                continue;
            }
            const char* eq = std::strchr(p, '=');
            if (!eq) return 0;
            waiting = &v[k];
            p = eq + 1;
            continue;
        }
        // A call: the name directly followed by its arguments.
        if (*p != '(') return 0;
        p++;
        // Arguments left out read as 0, and an eleventh ends the function.
        int32_t args[10] = {};
        for (int a = 0;; a++) {
            if (*p == ')') {
                p++;
                break;
            }
            if (a >= 10 || !value_at(&p, v, &args[a])) return 0;
            if (*p == ',')
                p++;
            else if (*p != ')')
                return 0;
        }
        int32_t answer = call_primitive(w, args[0], args[1]);
        // The program is asked only about names the primitives leave unanswered, so it cannot
        // redefine "add" or "beep".
        if (answer == kSupNoAnswer) answer = call_application(w, args);
        if (answer != kSupNoAnswer && waiting) {
            *waiting = (short)answer;
            waiting = nullptr;
        }
        p = past(p);
    }
}

}  // namespace

// Called without a null test, so whatever replaces it must be callable.
SupervisorCall call_application = nobody_knows;

// Copies the leading word and returns its length. `word` needs 101 bytes: 100 characters fit with
// the terminator, while a longer word gives 0 and an empty string, as null text does.
short extraire_mot(char* word, const char* text)
{
    short n = 0;
    while (text && word_char(text[n])) {
        if (n >= 100) {
            word[0] = 0;
            return 0;
        }
        word[n] = text[n];
        n++;
    }
    word[n] = 0;
    return n;
}

// Here kSupNoAnswer means the name is not a primitive. Dividing by zero, or taking its remainder,
// gives 0, and the waits return only once the time is spent or the program quits.
int32_t call_primitive(const char* name, int32_t a, int32_t b)
{
    if (!std::strcmp(name, "beep")) {
        beep();
        return 0;
    }
    if (!std::strcmp(name, "add")) return a + b;
    if (!std::strcmp(name, "sub")) return a - b;
    if (!std::strcmp(name, "mul")) return a * b;
    if (!std::strcmp(name, "div")) return b ? a / b : 0;
    if (!std::strcmp(name, "rem")) return b ? a % b : 0;
    if (!std::strcmp(name, "wait_ms")) {
        let_program_run(a);
        return 0;
    }
    if (!std::strcmp(name, "wait_sec")) {
        let_program_run(a * 1000);
        return 0;
    }
    if (!std::strcmp(name, "sec_from_start")) return get_time_pos() / 1000;
    if (!std::strcmp(name, "greater_than")) return a > b ? 1 : 0;
    return kSupNoAnswer;
}

// Without `variables`, each run starts from ten zeros; otherwise the caller's array must hold ten
// shorts and keeps what the function writes. That second way starts at level 1 or deeper, so a
// stray "}" yields kSupNoAnswer instead of 0. `level` is only read.
short executer_fonction(const char* text, short* variables, short* level)
{
    if (!text || !*text) return 0;
    if (!variables) {
        short fresh[10] = {};
        return run_statements(text, fresh, 0);
    }
    return run_statements(text, variables, (short)((level ? *level : 0) + 1));
}
