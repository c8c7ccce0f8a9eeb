/** A form's or dialog's error line, announced as it appears; nothing while there is no error. */
export function InlineError({ message }: { message: string | null | undefined }) {
  return message ? (
    <p className="inline-error" role="alert">
      {message}
    </p>
  ) : null;
}
