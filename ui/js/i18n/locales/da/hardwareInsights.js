export default {
  title: 'Støt din parabol',
  body: 'Starlinks firmware ændres jævnligt. Del anonyme firmware- og hardwareoplysninger, så Quilm Telemetry kan følge med opdateringerne til din parabolmodel.',
  whatWeCollect: 'Det indsamler vi:',
  collectList: 'hardwarerevision, firmwareversion, landekode og de anonyme firmwareindstillinger, din parabol stiller til rådighed. Ingen placering, ingen personoplysninger.',
  closing: 'Det gør det muligt for os at udgive opdateringer hurtigere og sikrer, at din parabol forbliver fuldt understøttet, efterhånden som Starlink videreudvikler deres hardware og software.',
  decline: 'Nej tak',
  accept: 'Det er fint',
  note: 'Du kan ændre dette når som helst i Indstillinger',
};
