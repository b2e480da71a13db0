export default {
  title: 'Hjælp os med at rette fejl hurtigere',
  body: 'Hvis noget går galt, hjælper anonyme nedbrudsrapporter os med at finde og rette problemet hurtigt. Vi indsamler også grundlæggende brugsdata for at forstå, hvilke funktioner der betyder mest.',
  whatWeCollect: 'Det indsamler vi:',
  collectList: 'nedbrudsrapporter med fejldetaljer, appversion, operativsystem og anonyme tællinger af funktionsbrug. Ingen telemetriværdier, ingen Starlink-data, ingen personoplysninger.',
  closing: 'Det forbedrer direkte Quilms kvalitet og pålidelighed for alle. Jo mere vi ved om, hvad der går galt, jo hurtigere kan vi rette det.',
  decline: 'Nej tak',
  accept: 'Det er fint',
  note: 'Du kan ændre dette når som helst i Indstillinger',
};
