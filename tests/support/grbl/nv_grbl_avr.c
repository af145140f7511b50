/*
 * GRBL on its board's processor: GRBL 1.1h built for the ATmega328P
 * (build-grbl-avr.sh) runs cycle by cycle in simavr at 16 MHz, and this
 * program streams a G-code job to it over its serial port, as a sender that
 * counts characters does, at once each time GRBL answers: a line goes as
 * soon as it and the lines GRBL has not yet answered fit in 127 bytes. The
 * bytes reach GRBL at the serial line's rate (simavr's port, at the baud
 * rate GRBL sets); GRBL's main loop reads and plans the lines in the
 * processor's time, beside its stepper's interrupts. So the job takes the
 * time a board takes, on GRBL's own clock: the same from run to run, on an
 * idle or a busy computer.
 *
 *   grbl_avr GRBL.ELF JOB.GCODE [SETTING...]
 *
 * The settings ("$110=6000", ...) go first, one at a time, each answered
 * "ok". Then the job; after its last answer the head runs until it has made
 * no step for 0.2 s. Prints
 *   job FIRST LAST
 * the seconds from the job's first byte to the head's first step and to its
 * last step (X and Y step pins). Exit status 0; 2 and a line on standard
 * error when GRBL refuses a line or a setting (error: or ALARM:), does not
 * greet, or the job has not ended within 600 s of GRBL's clock.
 */
#include <simavr/avr_ioport.h>
#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const double kHz = 16000000.0;
static avr_t* g_avr;
static avr_irq_t* g_input;
static int g_inputFull;

/* What GRBL said: the current line, the answers counted. */
static char g_said[256];
static int g_saidLength;
static long g_answers;
static int g_refused;
static int g_greeted;

/* Bytes the sender has sent and simavr's port has not yet taken. */
static char* g_out;
static size_t g_outLength, g_outSent;

/* The step pins (PORTD 2 and 3). */
static avr_cycle_count_t g_firstStep, g_lastStep;

static void Said(struct avr_irq_t* irq, uint32_t value, void* param)
{
    (void)irq;
    (void)param;
    const char c = (char)value;
    if (c != '\n') {
        if (g_saidLength < (int)sizeof g_said - 1 && c != '\r') g_said[g_saidLength++] = c;
        return;
    }
    g_said[g_saidLength] = 0;
    if (strncmp(g_said, "ok", 2) == 0) {
        ++g_answers;
    } else if (strncmp(g_said, "error:", 6) == 0 || strncmp(g_said, "ALARM:", 6) == 0) {
        /* GRBL's own error:7 before its greeting: no settings stored yet. */
        if (g_greeted) {
            ++g_refused;
            fprintf(stderr, "GRBL said %s\n", g_said);
        }
    } else if (strstr(g_said, "['$' for help]")) {
        g_greeted = 1;
    }
    g_saidLength = 0;
}

static void InputRoom(struct avr_irq_t* irq, uint32_t value, void* param)
{
    (void)irq;
    (void)value;
    g_inputFull = param != NULL;
}

static void Pin(struct avr_irq_t* irq, uint32_t value, void* param)
{
    (void)irq;
    (void)param;
    if (!value) return;
    if (!g_firstStep) g_firstStep = g_avr->cycle;
    g_lastStep = g_avr->cycle;
}

static void Send(const char* text, size_t length)
{
    g_out = realloc(g_out, g_outLength + length);
    if (!g_out) exit(2);
    memcpy(g_out + g_outLength, text, length);
    g_outLength += length;
}

/* One step of the processor, with the sender's bytes handed to the port as
 * it takes them. */
static void Run(void)
{
    while (!g_inputFull && g_outSent < g_outLength) avr_raise_irq(g_input, (uint8_t)g_out[g_outSent++]);
    const int state = avr_run(g_avr);
    if (state == cpu_Done || state == cpu_Crashed) {
        fprintf(stderr, "the processor stopped (simavr state %d)\n", state);
        exit(2);
    }
}

static void Fail(const char* why)
{
    fprintf(stderr, "%s\n", why);
    exit(2);
}

int main(int argc, char** argv)
{
    if (argc < 3) Fail("usage: grbl_avr GRBL.ELF JOB.GCODE [SETTING...]");
    elf_firmware_t firmware;
    memset(&firmware, 0, sizeof firmware);
    if (elf_read_firmware(argv[1], &firmware) != 0) Fail("cannot read GRBL's firmware");
    g_avr = avr_make_mcu_by_name("atmega328p");
    if (!g_avr) Fail("simavr has no ATmega328P");
    avr_init(g_avr);
    avr_load_firmware(g_avr, &firmware);
    g_avr->frequency = (uint32_t)kHz;
    uint32_t flags = 0;
    avr_ioctl(g_avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~(uint32_t)(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
    avr_ioctl(g_avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    g_input = avr_io_getirq(g_avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    avr_irq_register_notify(avr_io_getirq(g_avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT), Said, NULL);
    avr_irq_register_notify(avr_io_getirq(g_avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XON), InputRoom, NULL);
    avr_irq_register_notify(avr_io_getirq(g_avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XOFF), InputRoom, g_avr);
    avr_irq_register_notify(avr_io_getirq(g_avr, AVR_IOCTL_IOPORT_GETIRQ('D'), 2), Pin, NULL);
    avr_irq_register_notify(avr_io_getirq(g_avr, AVR_IOCTL_IOPORT_GETIRQ('D'), 3), Pin, NULL);

    const avr_cycle_count_t greetBy = (avr_cycle_count_t)(5 * kHz);
    while (!g_greeted && g_avr->cycle < greetBy) Run();
    if (!g_greeted) Fail("GRBL did not greet within 5 s of its clock");
    for (int i = 3; i < argc; ++i) {
        const long answers = g_answers;
        const avr_cycle_count_t by = g_avr->cycle + (avr_cycle_count_t)(5 * kHz);
        Send(argv[i], strlen(argv[i]));
        Send("\n", 1);
        while (g_answers == answers && !g_refused && g_avr->cycle < by) Run();
        if (g_answers == answers) Fail("GRBL did not take a setting");
    }

    FILE* job = fopen(argv[2], "rb");
    if (!job) Fail("cannot read the job");
    char** lines = NULL;
    size_t count = 0;
    char line[512];
    while (fgets(line, sizeof line, job)) {
        lines = realloc(lines, (count + 1) * sizeof *lines);
        if (!lines || !(lines[count] = strdup(line))) Fail("out of memory");
        ++count;
    }
    fclose(job);

    const avr_cycle_count_t start = g_avr->cycle;
    const avr_cycle_count_t limit = start + (avr_cycle_count_t)(600 * kHz);
    const long base = g_answers;
    size_t next = 0, answered = 0, unanswered = 0;
    g_firstStep = g_lastStep = 0;
    while (answered < count) {
        while (next < count && unanswered + strlen(lines[next]) <= 127) {
            unanswered += strlen(lines[next]);
            Send(lines[next], strlen(lines[next]));
            ++next;
        }
        Run();
        while ((size_t)(g_answers - base) > answered) unanswered -= strlen(lines[answered++]);
        if (g_refused) Fail("the job was refused");
        if (g_avr->cycle > limit) Fail("the job did not end within 600 s of GRBL's clock");
    }
    const avr_cycle_count_t still = (avr_cycle_count_t)(0.2 * kHz);
    while (g_avr->cycle - (g_lastStep ? g_lastStep : start) < still) {
        Run();
        if (g_avr->cycle > limit) Fail("the head did not stop within 600 s of GRBL's clock");
    }
    if (!g_firstStep) Fail("the head made no step");
    printf("job %.6f %.6f\n", (double)(g_firstStep - start) / kHz, (double)(g_lastStep - start) / kHz);
    return 0;
}
