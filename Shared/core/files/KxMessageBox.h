// The system's message boxes, titled with the application name: a notice that
// does not wait, an OK/Cancel question and a Yes/No question, each also with
// printf formatting. Formats are literal; names and paths are always arguments.
// A question that cannot be shown answers the choice that destroys nothing.
#pragma once

#if defined(__GNUC__)
#define KX_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define KX_PRINTF_FORMAT(f, a)
#endif

// [any thread] "OK" only; does not wait.
void MBREAKT(const char* text);
// [main thread] "OK" / "Cancel"; waits. True only for "OK".
bool MBREAKABORT(const char* text);
// [main thread] "Yes" / "No"; waits. True only for "Yes".
bool MBREAKTYESNO(const char* text);

// [any thread] Formatted notice (at most 8191 characters); dropped while another
// one is being handed over.
void KxMSGBOX(const char* format, ...) KX_PRINTF_FORMAT(1, 2);
// [main thread] Formatted questions.
bool KxMSGBOXOKAY(const char* format, ...) KX_PRINTF_FORMAT(1, 2);
bool KxMSGBOXYESNO(const char* format, ...) KX_PRINTF_FORMAT(1, 2);
